/*
 * Hands out a one-time random key and checks a logon's verification against the digest made from
 * that key and the cipher keys. issueKey stores the key and accept compares the text
 * case-insensitively.
 */
#include "server/session/client_verifier.h"

#include "core/cipher/cipher_keys.h"
#include "core/cipher/scrambler.h"
#include "wire/logon_verification.h"

#include <QRandomGenerator>

#include <array>
#include <utility>

QByteArray ClientVerifier::issueKey()
{
    std::array<quint32, kKeyBytes / sizeof(quint32)> words;
    QRandomGenerator::system()->fillRange(words.data(), qsizetype(words.size()));
    m_key = ToHex(QByteArray(reinterpret_cast<const char *>(words.data()), kKeyBytes));
    return m_key;
}

ClientVerifier::Verdict ClientVerifier::accept(const QString &verification)
{
    // The key is cleared before any check, so a mismatch also spends it and a second accept
    // answers NoKey.
    const QByteArray key = std::exchange(m_key, {});
    if (key.isEmpty())
        return Verdict::NoKey;
    const QByteArray expected = LogonVerification::digest(cipherKeys(), key);
    return verification.toLatin1().compare(expected, Qt::CaseInsensitive) == 0 ? Verdict::Accepted : Verdict::Mismatch;
}
