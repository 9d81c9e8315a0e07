#pragma once

#include "wire/wire_frame.h"
#include "wire/wire_message.h"

#include <QString>

// The middleware's own answers that the client recognises by their text.
namespace SessionErrors {

inline const QString kSessionDisconnected = QStringLiteral("Session disconnected");
inline const QString kStateLost = QStringLiteral("State lost.");
inline const QString kMalformedPrefix = QStringLiteral("Malformed request: ");
inline const QString kTooManySessions = QStringLiteral("ORA-00018: maximum number of sessions exceeded");
inline const QString kConnectionLost = QStringLiteral("ORA-03113: end-of-file on communication channel");
inline const QString kWrongCredentials = QStringLiteral("ORA-01017: invalid username/password; logon denied");
inline const QString kWrongClient = QStringLiteral("ORA-28040: No matching authentication protocol");
// The client's [Cipher] keys differ from the server's, named so that an administrator finds them.
inline const QString kOtherCipherKeys =
    kWrongClient
    + QStringLiteral(": [Cipher] ClientCode, ClientVerifyText, SessionMultiplier, SessionAddend or SessionUserNameKey "
                     "differs from lectern-server's");
inline const QString kTooManyLogons =
    QStringLiteral("ORA-28000: too many logons from this address, try again in a minute");
inline const QString kSessionFailed = QStringLiteral("ORA-00603: ORACLE server session terminated by fatal error");
inline const QString kDatabaseUnavailable = QStringLiteral("ORA-01034: ORACLE not available");

// An Error answer as a whole frame.
inline QByteArray frame(const QString &text, WireFrame::Format format = WireFrame::Format::Binary)
{
    return WireFrame::encode(WireCodec::encode(WireResponse::error(text)), format);
}

} // namespace SessionErrors
