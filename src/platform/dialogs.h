#pragma once

#include <QString>

// How the program asks or tells the teacher something. The windows show message boxes;
// tests and unattended runs answer by themselves.
class Dialogs
{
public:
    enum class Icon { Information, Warning, Error, Question };

    virtual ~Dialogs() = default;
    virtual void showMessage(const QString &title, const QString &text, Icon icon) = 0;
    // OK/Cancel question; true for OK.
    virtual bool confirm(const QString &title, const QString &text) = 0;
};
