#include "server/session/logon_request.h"

#include "core/cipher/cipher_keys.h"
#include "core/cipher/scrambler.h"
#include "core/gbk.h"
#include "server/session/session_command.h"

#include <algorithm>
#include <cctype>

using namespace Qt::Literals::StringLiterals;

namespace {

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

// Login names are ASCII letters, digits and a few marks ("name@[company]"), or Chinese
// characters. Unscrambled with other keys than the client's, a name is bytes at random,
// which hardly ever read as one.
bool isLoginName(const QString &name)
{
    static const QString kMarks = QStringLiteral("_-.@[]() ");
    constexpr char16_t kFirstIdeograph = 0x4E00;
    constexpr char16_t kLastIdeograph = 0x9FFF;
    return !name.isEmpty() && std::all_of(name.cbegin(), name.cend(), [](QChar c) {
        return (c.unicode() < 0x80 && (c.isLetterOrNumber() || kMarks.contains(c)))
            || (c.unicode() >= kFirstIdeograph && c.unicode() <= kLastIdeograph);
    });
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
    const QByteArray password = Unscramble(scrambledPassword, TextKey(name), keys.sessionPair);
    LogonRequest request;
    request.userName = Gbk::decode(name);
    request.nameReadable = isLoginName(request.userName);
    request.password = Gbk::decode(password);
    request.machineName = command.field(u"MACHINENAME"_s);
    request.windowsUser = command.field(u"WINDOWSUSER"_s);
    request.appName = command.field(u"APPNAME"_s);
    request.clientVersion = command.field(u"DOAVER"_s);
    return request;
}
