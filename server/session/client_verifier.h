#pragma once

#include <QByteArray>
#include <QString>

// The client check of the logon: [SESSION_CLIETLOGIN_KEY] hands out a random key, and the
// logon must carry its LogonVerification digest, which proves the client's code, verify text
// and session scrambler keys to be the server's. A key serves one logon attempt; a logon
// without a key handed out is refused.
class ClientVerifier
{
public:
    static constexpr int kKeyBytes = 16; // 32 hex digits

    enum class Verdict { Accepted, NoKey, Mismatch };

    QByteArray issueKey();
    // Consumes the key.
    Verdict accept(const QString &verification);

private:
    QByteArray m_key;
};
