#pragma once

#include <QByteArray>
#include <QIODevice>

// AES-256 in ECB mode: every 16-byte block is encrypted alone, a last partial block is
// filled with zero bytes. The key is the first 32 bytes of the key text, zero-padded.
// The envelope of a text is its plain length (4 bytes, little-endian signed) followed by
// the cipher blocks. A wrong key or damaged blocks are not detected: decryption yields
// garbage of the stored length.
//
// Malformed input throws LecternError "Invalid buffer size for decryption"; a short stream
// transfer throws "Stream read error" or "Stream write error".

QByteArray AesEncryptText(const QByteArray &plain, const QByteArray &keyText);
QByteArray AesDecryptText(const QByteArray &envelope, const QByteArray &keyText);
// Decrypts whole blocks in place, without a copy: the fastest form for bytes already in memory.
void AesDecryptBlocks(QByteArray &blocks, const QByteArray &keyText);

// Encrypt or decrypt count bytes of source from its current position into target, without a
// length prefix (the caller keeps the plain length). Count 0 takes the whole source from its
// start; any other count is clipped to the bytes left. Decryption needs whole blocks.
void AesEncryptStream(QIODevice &source, qint64 count, const QByteArray &keyText, QIODevice &target);
void AesDecryptStream(QIODevice &source, qint64 count, const QByteArray &keyText, QIODevice &target);
