#pragma once

#include "core/dialogs.h"

class QWidget;

// Asks the teacher with message boxes over the given window.
class MessageBoxDialogs final : public Dialogs
{
public:
    explicit MessageBoxDialogs(QWidget *parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget *parent) { m_parent = parent; }

    void showMessage(const QString &title, const QString &text, Icon icon) override;
    bool confirm(const QString &title, const QString &text) override;
    // 是/否/取消; closing the box is Cancel.
    Choice askYesNoCancel(const QString &title, const QString &text) override;
    std::optional<QString> askText(const QString &title, const QString &prompt, const QString &initial) override;

private:
    QWidget *m_parent = nullptr;
};
