/*
 * Each dialog call hands its title and text to report, which writes them to standard error and the
 * log; confirm then answers true and askText gives back the initial text.
 */
#include "core/unattended_dialogs.h"

#include "core/diagnostic_log.h"

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

void report(const QString &title, const QString &text)
{
    // CR LF becomes LF only for the terminal line; the log receives the text as given.
    const QString line = title + u"：" + QString(text).replace(u"\r\n"_s, u"\n"_s);
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
    WriteLog(u"对话框 "_s + title + u"：" + text);
}

} // namespace

bool UnattendedDialogs::requested()
{
    return qEnvironmentVariableIntValue("LECTERN_UNATTENDED") != 0;
}

void UnattendedDialogs::showMessage(const QString &title, const QString &text, Icon)
{
    report(title, text);
}

bool UnattendedDialogs::confirm(const QString &title, const QString &text)
{
    report(title, text);
    return true;
}

std::optional<QString> UnattendedDialogs::askText(const QString &title, const QString &prompt, const QString &initial)
{
    report(title, prompt);
    return initial;
}
