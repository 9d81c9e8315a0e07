#pragma once

#include <QString>

// The radio address of a class: integer text, decimal or "$" hexadecimal, from which the
// three address bytes the receiver is configured with are derived.

struct RadioAddressBytes
{
    quint8 a1 = 0;
    quint8 a2 = 0;
    quint8 a3 = 0;

    friend bool operator==(const RadioAddressBytes &, const RadioAddressBytes &) = default;
};

// The address as a signed 32-bit number; "$FFFFFFFF" is -1. Text that is not such a
// number gives 0.
qint32 ParseAddress(const QString &addressText);

// The bytes derived from the parsed number (0 for text that does not parse).
RadioAddressBytes DeriveAddressBytes(const QString &addressText);

// The derived bytes as six upper-case hex digits; empty for empty text. Throws LecternError
// "地址必须是一个整数" for any other text that does not parse to a non-zero number.
QString AddressToHex(const QString &addressText);

// Every complaint about the address, separated by blanks; empty when it is valid. With
// raiseOnError a complaint is thrown as LecternError instead.
QString CheckAddress(const QString &addressText, bool raiseOnError);
