#pragma once

#include <QByteArray>
#include <QString>

// The client check of the logon: [SESSION_CLIETLOGIN_KEY] hands out a random key, and the
// logon must carry Md5Hex(client code + verify text + key). A key serves one logon attempt;
// a logon without a key handed out is refused.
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
