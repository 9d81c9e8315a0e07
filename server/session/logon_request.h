#pragma once

#include <QString>

#include <optional>

class SessionCommand;

// The fields of [SESSION_LOGON] with the name and password unscrambled: the name with the
// session pair and the fixed user-name key, the password with the session pair and the
// TextKey of the name's GBK bytes. The password is never logged.
struct LogonRequest
{
    QString userName;
    QString password;
    QString machineName;
    QString windowsUser;
    QString appName;
    QString clientVersion;

    // Nothing when the name or password is not scrambled text.
    static std::optional<LogonRequest> fromCommand(const SessionCommand &command);
};
