#pragma once

#include <QByteArray>

// Multiplier and addend that move the scrambler key on after each byte.
struct ScramblerPair
{
    quint16 multiplier;
    quint16 addend;
};

// The built-in constants of every scrambled or encrypted text. The web start launcher shares
// them, so they are settings with fixed defaults rather than literals at the places of use.
struct CipherKeys
{
    ScramblerPair textPair{40503, 11027};   // every scrambled text except the session logon
    ScramblerPair sessionPair{33391, 9473}; // the database session's logon only
    quint16 parameterPasswordKey = 31415;   // scrambles "Pass" inside parameter files
    QByteArray autoLoginKeyText = QByteArrayLiteral("LecternAutoLogin"); // TextKey of it scrambles the stored auto sign-in password
    quint16 sessionUserNameKey = 20817; // scrambles the login name of the database session's logon
    // Client verification of the database session's logon: Md5Hex(code + text + server key).
    QByteArray clientCode = QByteArrayLiteral("LECTERN-Q8C");
    QByteArray clientVerifyText = QByteArrayLiteral("lectern-middleware");
    // The teachers' offline data files: the key that hides the user name in the file name
    // (nine lower-case letters), the prefix of the name's digest (ten characters) and the
    // prefix of the file key's digest.
    QByteArray dataFileNameKey = QByteArrayLiteral("lecternvk");
    QByteArray dataFileNamePrefix = QByteArrayLiteral("LecternVK:");
    QByteArray dataFileKeyPrefix = QByteArrayLiteral("Lectern.UserData.Key/");
    // The hosted pages' hidden kind of opening a web page: the kind is this decimal key
    // scrambled with itself, and the address arrives scrambled with the second key.
    QByteArray openWebKindKeyText = QByteArrayLiteral("27182");
    QByteArray openWebAddressKeyText = QByteArrayLiteral("16180");
};

// The process-wide constants: the defaults until setCipherKeys replaces them. A returned
// reference stays valid for the life of the process.
const CipherKeys &cipherKeys();
// Called once at start-up, before other threads read the constants.
void setCipherKeys(const CipherKeys &keys);
