#pragma once

#include <QString>

#include <optional>

// How the program asks or tells the teacher something. The windows show message boxes;
// tests and unattended runs answer by themselves.
class Dialogs
{
public:
    enum class Icon { Information, Warning, Error, Question };
    enum class Choice { Yes, No, Cancel };

    virtual ~Dialogs() = default;
    virtual void showMessage(const QString &title, const QString &text, Icon icon) = 0;
    // OK/Cancel question; true for OK.
    virtual bool confirm(const QString &title, const QString &text) = 0;
    // Yes/No/Cancel question. Windows that have no such box answer an OK/Cancel question:
    // OK is Yes, Cancel keeps everything as it was.
    virtual Choice askYesNoCancel(const QString &title, const QString &text)
    {
        return confirm(title, text) ? Choice::Yes : Choice::Cancel;
    }
    // One line of at most kMaxInputLength characters; nothing when cancelled. The input
    // is masked when the initial text is the mask text.
    virtual std::optional<QString> askText(const QString &title, const QString &prompt, const QString &initial) = 0;

    static constexpr int kMaxInputLength = 255;
    static inline const QString kMaskedInitialText = QStringLiteral("*****");
};
