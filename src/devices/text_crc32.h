#pragma once

#include <QByteArray>

// The checksum from which class records draw fresh radio addresses: the reflected IEEE
// CRC-32 table run with the register starting at all ones and no final complement, so the
// result is the complement of the usual CRC-32 (zlib's crc32) of the same bytes.
constexpr quint32 kTextCrc32Start = 0xFFFFFFFF;
constexpr qsizetype kTextCrc32MaxLength = 65536;

// Throws LecternError "too long" for more than kTextCrc32MaxLength bytes.
quint32 TextCrc32(const QByteArray &text);
