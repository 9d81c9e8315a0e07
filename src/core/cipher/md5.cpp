/*
 * Computes MD5 digests as upper-case hex, either of a byte array in one call or of a stream read
 * in pieces of at most 4096 bytes.
 */
#include "core/cipher/md5.h"

#include "core/cipher/cipher_io.h"
#include "core/cipher/scrambler.h"
#include "core/stream_io.h"

#include <QCryptographicHash>

#include <algorithm>

namespace {

constexpr qint64 kReadPiece = 4096;

} // namespace

QByteArray Md5Hex(const QByteArray &text)
{
    return ToHex(QCryptographicHash::hash(text, QCryptographicHash::Md5));
}

QByteArray Md5HexOfStream(QIODevice &stream, qint64 count)
{
    // A negative count digests the whole stream after bytesToProcess rewinds it; a count of 0
    // digests no data.
    const qint64 size = CipherIo::bytesToProcess(stream, count, count < 0);
    QCryptographicHash hash(QCryptographicHash::Md5);
    for (qint64 done = 0; done < size;) {
        const QByteArray piece = StreamIo::readExactly(stream, std::min(kReadPiece, size - done));
        hash.addData(piece);
        done += piece.size();
    }
    return ToHex(hash.result());
}
