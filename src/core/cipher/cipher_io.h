#pragma once

#include <QByteArray>
#include <QIODevice>

// Stream ranges shared by the stream ciphers and digests.
namespace CipherIo {

// The number of bytes to process from source: a whole-stream request rewinds it and takes
// everything, otherwise count is clipped to the bytes left after the current position.
qint64 bytesToProcess(QIODevice &source, qint64 count, bool wholeStream);

} // namespace CipherIo
