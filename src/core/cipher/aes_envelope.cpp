/*
 * Applies AES-256 in ECB mode without padding through OpenSSL EVP, to texts in memory and to
 * streams. A text envelope is a 4-byte little-endian plain length followed by the ciphertext,
 * whose last block is zero-filled. Decryption uses that length to cut the fill off. Streams carry
 * no length: encryption zero-fills the last block of the final chunk, and decryption demands a
 * whole number of blocks. Each call creates its own cipher context.
 */
#include "core/cipher/aes_envelope.h"

#include "core/cipher/cipher_io.h"
#include "core/lectern_error.h"
#include "core/stream_io.h"

#include <QtEndian>

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr qsizetype kBlockSize = 16;
constexpr qsizetype kKeySize = 32;
constexpr qsizetype kLengthSize = 4;
// Streams are processed in pieces of this many bytes (whole blocks), whatever their size.
constexpr qint64 kStreamChunk = 64 * 1024;

[[noreturn]] void throwInvalidSize()
{
    throw LecternError(u"Invalid buffer size for decryption"_s);
}

// Rounds up to whole blocks: 17 gives 32, 32 stays 32 and 0 stays 0.
qint64 roundUpToBlock(qint64 size)
{
    return (size + kBlockSize - 1) / kBlockSize * kBlockSize;
}

class EcbCipher
{
public:
    enum class Direction { Decrypt = 0, Encrypt = 1 };

    EcbCipher(const QByteArray &keyText, Direction direction) : m_context(EVP_CIPHER_CTX_new())
    {
        // The key is the first 32 bytes of keyText; a 10-byte keyText is followed by 22 zero
        // bytes.
        std::array<unsigned char, kKeySize> key{};
        std::memcpy(key.data(), keyText.constData(), size_t(std::min(keyText.size(), kKeySize)));
        // Padding is off so output and input sizes are equal; ECB takes no IV.
        const bool ready = m_context
            && EVP_CipherInit_ex(m_context.get(), EVP_aes_256_ecb(), nullptr, key.data(),
                                 nullptr, int(direction)) == 1
            && EVP_CIPHER_CTX_set_padding(m_context.get(), 0) == 1;
        // The local key copy is wiped whether initialisation succeeded or not.
        OPENSSL_cleanse(key.data(), key.size());
        if (!ready)
            throw LecternError(u"The cipher could not be initialised"_s);
    }

    // Fills a last partial block with zero bytes, then transforms every block in place.
    void transform(QByteArray &blocks)
    {
        blocks.resize(roundUpToBlock(blocks.size()), '\0');
        auto *data = reinterpret_cast<unsigned char *>(blocks.data());
        int written = 0;
        // With padding off, anything other than exactly as many bytes out as in counts as failure.
        if (EVP_CipherUpdate(m_context.get(), data, &written, data, int(blocks.size())) != 1
            || written != blocks.size())
            throw LecternError(u"The cipher failed"_s);
    }

private:
    struct ContextFree
    {
        void operator()(EVP_CIPHER_CTX *context) const { EVP_CIPHER_CTX_free(context); }
    };
    std::unique_ptr<EVP_CIPHER_CTX, ContextFree> m_context;
};

void transformStream(EcbCipher &cipher, QIODevice &source, qint64 size, QIODevice &target)
{
    for (qint64 done = 0; done < size;) {
        // Chunks are 64 KiB, a multiple of 16, so only the final chunk can end in a partial block
        // that transform fills.
        QByteArray chunk = StreamIo::readExactly(source, std::min(kStreamChunk, size - done));
        // done counts source bytes before the zero fill, so the loop ends at size.
        done += chunk.size();
        cipher.transform(chunk);
        StreamIo::writeAll(target, chunk);
    }
}

} // namespace

QByteArray AesEncryptText(const QByteArray &plain, const QByteArray &keyText)
{
    QByteArray body = plain;
    EcbCipher(keyText, EcbCipher::Direction::Encrypt).transform(body);
    QByteArray envelope(kLengthSize, Qt::Uninitialized);
    // A 5-byte plain text gives the prefix 05 00 00 00 followed by one 16-byte block, 20 bytes in
    // all.
    qToLittleEndian<qint32>(qint32(plain.size()), envelope.data());
    return envelope + body;
}

QByteArray AesDecryptText(const QByteArray &envelope, const QByteArray &keyText)
{
    if (envelope.size() < kLengthSize)
        throwInvalidSize();
    const qint32 plainSize = qFromLittleEndian<qint32>(envelope.constData());
    QByteArray body = envelope.sliced(kLengthSize);
    // A negative length or one longer than the ciphertext is rejected; a ciphertext that is not
    // whole blocks is rejected by AesDecryptBlocks.
    if (plainSize < 0 || plainSize > body.size())
        throwInvalidSize();
    AesDecryptBlocks(body, keyText);
    // Cuts off the zero fill added on encryption.
    body.truncate(plainSize);
    return body;
}

void AesDecryptBlocks(QByteArray &blocks, const QByteArray &keyText)
{
    if (blocks.size() % kBlockSize != 0)
        throwInvalidSize();
    EcbCipher(keyText, EcbCipher::Direction::Decrypt).transform(blocks);
}

void AesEncryptStream(QIODevice &source, qint64 count, const QByteArray &keyText, QIODevice &target)
{
    const qint64 size = CipherIo::bytesToProcess(source, count, count == 0);
    EcbCipher cipher(keyText, EcbCipher::Direction::Encrypt);
    transformStream(cipher, source, size, target);
}

void AesDecryptStream(QIODevice &source, qint64 count, const QByteArray &keyText, QIODevice &target)
{
    const qint64 size = CipherIo::bytesToProcess(source, count, count == 0);
    // Whole blocks are required before any cipher is created or any byte is read.
    if (size % kBlockSize != 0)
        throwInvalidSize();
    EcbCipher cipher(keyText, EcbCipher::Direction::Decrypt);
    transformStream(cipher, source, size, target);
}
