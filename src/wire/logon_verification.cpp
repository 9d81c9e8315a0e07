/*
 * Builds the logon check value. The fixed text joins the client verify text with the session
 * scrambler's multiplier, addend and user-name key, and digest hashes client code, fixed text and
 * server key.
 */
#include "wire/logon_verification.h"

#include "core/cipher/md5.h"

namespace LogonVerification {

QByteArray fixedText(const CipherKeys &keys)
{
    return keys.clientVerifyText + ':' + QByteArray::number(keys.sessionPair.multiplier) + ',' +
           QByteArray::number(keys.sessionPair.addend) + ',' + QByteArray::number(keys.sessionUserNameKey);
}

QByteArray digest(const CipherKeys &keys, const QByteArray &serverKey)
{
    return Md5Hex(keys.clientCode + fixedText(keys) + serverKey);
}

} // namespace LogonVerification
