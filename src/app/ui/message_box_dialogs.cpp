/*
 * Implements the Dialogs prompts with modal message and input boxes over m_parent. Each call
 * blocks in exec() until the user answers. Texts are shown with CRLF line breaks turned into LF.
 */
#include "app/ui/message_box_dialogs.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

namespace {

QString forDisplay(const QString &text)
{
    // Works on a copy because text is const. For example, "a\r\nb" is shown as the two lines "a"
    // and "b".
    return QString(text).replace(u"\r\n"_s, u"\n"_s);
}

QMessageBox::Icon boxIcon(Dialogs::Icon icon)
{
    switch (icon) {
    case Dialogs::Icon::Information:
        return QMessageBox::Information;
    case Dialogs::Icon::Warning:
        return QMessageBox::Warning;
    case Dialogs::Icon::Error:
        return QMessageBox::Critical;
    case Dialogs::Icon::Question:
        return QMessageBox::Question;
    }
    // Reached only for a value outside the four enumerators, and then the box has no icon.
    return QMessageBox::NoIcon;
}

} // namespace

void MessageBoxDialogs::showMessage(const QString &title, const QString &text, Icon icon)
{
    QMessageBox box(boxIcon(icon), title, forDisplay(text), QMessageBox::Ok, m_parent);
    box.exec();
}

bool MessageBoxDialogs::confirm(const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Question, title, forDisplay(text), QMessageBox::Ok | QMessageBox::Cancel, m_parent);
    // Enter confirms. Escape or closing the box gives something other than Ok, so the result is
    // false.
    box.setDefaultButton(QMessageBox::Ok);
    return box.exec() == QMessageBox::Ok;
}

Dialogs::Choice MessageBoxDialogs::askYesNoCancel(const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Question, title, forDisplay(text),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, m_parent);
    box.button(QMessageBox::Yes)->setText(u"是"_s);
    box.button(QMessageBox::No)->setText(u"否"_s);
    box.button(QMessageBox::Cancel)->setText(u"取消"_s);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Choice::Yes;
    case QMessageBox::No:
        return Choice::No;
    // Every other result, including Escape, counts as Cancel.
    default:
        return Choice::Cancel;
    }
}

std::optional<QString> MessageBoxDialogs::askText(const QString &title, const QString &prompt, const QString &initial)
{
    QInputDialog dialog(m_parent);
    dialog.setWindowTitle(title);
    dialog.setLabelText(forDisplay(prompt));
    dialog.setTextValue(initial);
    // When the initial text equals kMaskedInitialText, the field uses password echo, so both that
    // text and whatever is typed are masked.
    dialog.setTextEchoMode(initial == kMaskedInitialText ? QLineEdit::Password : QLineEdit::Normal);
    // The length limit applies only if the dialog's line edit is found.
    if (auto *edit = dialog.findChild<QLineEdit *>())
        edit->setMaxLength(kMaxInputLength);
    // A cancelled dialog gives nullopt, which stays distinct from an accepted empty text.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}
