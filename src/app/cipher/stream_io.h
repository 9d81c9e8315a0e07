#pragma once

#include <QByteArray>
#include <QIODevice>

// Exact reads and writes shared by the stream ciphers and digests. A short transfer throws
// LecternError "Stream read error" or "Stream write error".
namespace CipherIo {

// The number of bytes to process from source: a whole-stream request rewinds it and takes
// everything, otherwise count is clipped to the bytes left after the current position.
qint64 bytesToProcess(QIODevice &source, qint64 count, bool wholeStream);

QByteArray readExactly(QIODevice &source, qint64 size);
void writeAll(QIODevice &target, const QByteArray &data);

} // namespace CipherIo
