#pragma once

#include <QLabel>
#include <QString>
#include <QWidget>

// The text of the window's label of that object name as the teacher sees it: empty while
// the label is hidden.
inline QString shownLabel(const QWidget &window, const char *objectName)
{
    const auto *label = window.findChild<QLabel *>(QString::fromLatin1(objectName));
    return label && label->isVisible() ? label->text() : QString();
}
