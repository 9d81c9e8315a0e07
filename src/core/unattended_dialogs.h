#pragma once

#include "core/dialogs.h"

// Answers for the teacher when nobody is at the screen (LECTERN_UNATTENDED=1: kiosk
// starts, scripted checks): every message goes to standard error and the log, every
// question is answered with OK (an input box with its initial text).
class UnattendedDialogs final : public Dialogs
{
public:
    static bool requested();

    void showMessage(const QString &title, const QString &text, Icon icon) override;
    bool confirm(const QString &title, const QString &text) override;
    std::optional<QString> askText(const QString &title, const QString &prompt, const QString &initial) override;
};
