#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The GBK code page used by every stored or exchanged text. Characters that GBK cannot
// hold become '?'; byte lengths and cuts count GBK bytes (a Chinese character is two).
namespace Gbk {

// A text of ASCII characters alone: its GBK bytes are its Latin-1 bytes.
bool isAscii(QStringView text);
QByteArray encode(const QString &text);
QString decode(QByteArrayView bytes);

int byteLength(const QString &text);

// The longest prefix of text whose GBK form fits into maxBytes; never splits a character.
QString truncated(const QString &text, int maxBytes);
// The same on GBK bytes: never leaves half of a two-byte character at the end.
QByteArray truncatedBytes(const QByteArray &gbk, int maxBytes);

} // namespace Gbk
