#pragma once

#include "core/cipher/cipher_keys.h"

#include <QByteArray>

// The check value of the middleware logon, "[CLIENTTYPEVERIFY=<digest>]": the client asks
// for a random key with [SESSION_CLIETLOGIN_KEY] and answers
// Md5Hex(client code + fixed text + key). The fixed text is the client verify text followed
// by the session scrambler's keys, the keys the logon name and password are scrambled with,
// so that a client with other [Cipher] keys than lectern-server's is recognised from the
// digest alone, whatever its name unscrambles to.
namespace LogonVerification {

// The fixed text: "<verify text>:<session multiplier>,<session addend>,<user-name key>".
QByteArray fixedText(const CipherKeys &keys);
// 32 upper-case hex digits.
QByteArray digest(const CipherKeys &keys, const QByteArray &serverKey);

} // namespace LogonVerification
