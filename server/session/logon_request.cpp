/*
 * Builds a LogonRequest from a parsed command. The name and password must be even-length hex text;
 * they are unscrambled with the configured cipher keys and decoded from GBK, and the other fields
 * are copied as sent.
 */
#include "server/session/logon_request.h"

#include "core/cipher/cipher_keys.h"
#include "core/cipher/scrambler.h"
#include "core/gbk.h"
#include "server/session/session_command.h"

#include <cctype>

using namespace Qt::Literals::StringLiterals;

namespace {

// Empty text passes this check, so an empty password is allowed while the caller refuses an empty
// name on its own.
bool isScrambled(const QByteArray &hex)
{
    if (hex.size() % 2 != 0)
        return false;
    for (char c : hex) {
        if (!std::isxdigit(uchar(c)))
            return false;
    }
    return true;
}

} // namespace

std::optional<LogonRequest> LogonRequest::fromCommand(const SessionCommand &command)
{
    const QByteArray scrambledName = command.field(u"USERNAME"_s).toLatin1();
    const QByteArray scrambledPassword = command.field(u"PASSWORD"_s).toLatin1();
    if (scrambledName.isEmpty() || !isScrambled(scrambledName) || !isScrambled(scrambledPassword))
        return std::nullopt;

    const CipherKeys &keys = cipherKeys();
    const QByteArray name = Unscramble(scrambledName, keys.sessionUserNameKey, keys.sessionPair);
    // The password's key is made from the name's unscrambled bytes, so the name must be
    // unscrambled first.
    const QByteArray password = Unscramble(scrambledPassword, TextKey(name), keys.sessionPair);
    LogonRequest request;
    request.userName = Gbk::decode(name);
    request.password = Gbk::decode(password);
    request.machineName = command.field(u"MACHINENAME"_s);
    request.windowsUser = command.field(u"WINDOWSUSER"_s);
    request.appName = command.field(u"APPNAME"_s);
    request.clientVersion = command.field(u"DOAVER"_s);
    return request;
}
