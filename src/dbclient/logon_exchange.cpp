/*
 * Builds the texts of the logon with the middleware and reads its answer. The key answer becomes a
 * verification suffix, the identity's name and password are scrambled into the logon command, and
 * the reply is split into the session answer and the server version for the version check.
 */
#include "dbclient/logon_exchange.h"

#include "core/cipher/scrambler.h"
#include "core/gbk.h"
#include "wire/logon_verification.h"

#include <QCoreApplication>
#include <QSysInfo>

using namespace Qt::Literals::StringLiterals;

namespace LogonExchange {

namespace {

const QString kVersionMark = u";VER:"_s;

} // namespace

Identity Identity::ofThisProcess(const QString &userName, const QString &password)
{
    // Falls back to LOGNAME when USER is unset; both may be empty.
    QString windowsUser = qEnvironmentVariable("USER");
    if (windowsUser.isEmpty())
        windowsUser = qEnvironmentVariable("LOGNAME");
    return {userName, password, QSysInfo::machineHostName(), windowsUser, QCoreApplication::applicationFilePath()};
}

QString verification(const QString &key)
{
    if (key.isEmpty())
        return {};
    const QByteArray digest = LogonVerification::digest(cipherKeys(), key.toLatin1());
    return u"[CLIENTTYPEVERIFY="_s + QString::fromLatin1(digest) + u']';
}

QString logonCommand(const Identity &identity, const QString &verification)
{
    const CipherKeys &keys = cipherKeys();
    const QByteArray user = Gbk::encode(identity.userName);
    const QByteArray scrambledUser = Scramble(user, keys.sessionUserNameKey, keys.sessionPair);
    // The user name's GBK bytes also key the password's scrambling, so the scrambled password
    // depends on the user name as well as the session pair.
    const QByteArray scrambledPassword = Scramble(Gbk::encode(identity.password), TextKey(user), keys.sessionPair);
    return u"[SESSION_LOGON][USERNAME=%1][PASSWORD=%2][MACHINENAME=%3][WINDOWSUSER=%4][APPNAME=%5][DOAVER=%6]"_s
               .arg(QString::fromLatin1(scrambledUser), QString::fromLatin1(scrambledPassword), identity.machineName,
                    identity.windowsUser, identity.appName, kClientVersion)
           + verification;
}

Reply Reply::parse(const QString &text)
{
    // Splits at the first ";VER:". Without the mark, the whole text is the session answer and the
    // version is empty, which versionAccepted rejects.
    const qsizetype mark = text.indexOf(kVersionMark);
    if (mark < 0)
        return {text, {}};
    return {text.left(mark), text.mid(mark + kVersionMark.size())};
}

bool Reply::versionAccepted() const
{
    bool ok = false;
    // Example: "5.44" reads "5.4" and passes. "5.10" reads 5.1, which still clears the 5.0999
    // floor, while "5.0" fails.
    const double version = serverVersion.left(3).toDouble(&ok);
    return ok && version >= kLowestServerVersion;
}

} // namespace LogonExchange
