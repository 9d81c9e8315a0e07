#pragma once

#include <QByteArray>
#include <QIODevice>

// MD5 digests as 32 upper-case hex digits.

QByteArray Md5Hex(const QByteArray &text);

// The digest of count bytes from the current position, clipped to the bytes left; a negative
// count digests the whole stream from its start. A short read throws LecternError
// "Stream read error".
QByteArray Md5HexOfStream(QIODevice &stream, qint64 count);
