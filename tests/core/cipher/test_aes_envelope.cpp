/*
 * Tests AesEncryptText, AesDecryptText and their stream forms. The envelope is a 4-byte
 * little-endian plain length followed by AES-256 blocks of the plain text, zero-filled to a whole
 * block. Each block is encrypted on its own, as the 17-byte check shows, and the key is cut or
 * zero-padded to 32 bytes. Decryption rejects malformed sizes with LecternError. The stream forms
 * take a byte count from the current position, with 0 meaning the whole source from its start;
 * they write blocks without the length prefix and report short reads and writes.
 */
#include "core/cipher/aes_envelope.h"
#include "core/lectern_error.h"

#include <QBuffer>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// Exactly 32 bytes, the full AES-256 key length, so no padding applies.
const QByteArray kKey = QByteArrayLiteral("0123456789abcdef0123456789abcdef");

// Seeded with the size, so the same size always yields the same bytes.
QByteArray randomBytes(qsizetype size)
{
    QRandomGenerator generator(size);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = char(generator.bounded(256));
    return bytes;
}

// Little-endian length prefix: 16 gives 10 00 00 00, as in the known-answer envelope, and -1 gives
// ff ff ff ff.
QByteArray lengthPrefix(qint32 size)
{
    QByteArray prefix(4, '\0');
    for (int i = 0; i < 4; ++i)
        prefix[i] = char(quint32(size) >> (8 * i));
    return prefix;
}

// Passes only if call throws LecternError with exactly this text; other exception types are not
// caught here.
template<typename Call>
void expectError(Call call, const QString &text)
{
    try {
        call();
        ADD_FAILURE() << "no error, expected " << text.toStdString();
    } catch (const LecternError &error) {
        EXPECT_EQ(error.text(), text);
    }
}

TEST(AesEncryptText, MatchesTheAes256KnownAnswer)
{
    const QByteArray key = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f"
                                               "101112131415161718191a1b1c1d1e1f");
    const QByteArray plain = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    const QByteArray envelope = AesEncryptText(plain, key);
    EXPECT_EQ(envelope.toHex(), "10000000" "8ea2b7ca516745bfeafc49904b496089");
    EXPECT_EQ(AesDecryptText(envelope, key), plain);
}

TEST(AesEncryptText, UsesTheFirst32KeyBytesZeroPadded)
{
    const QByteArray plain = QByteArrayLiteral("sixteen bytes!!!");
    // "short" behaves as "short" followed by 27 zeros, and bytes past the 32nd are ignored, but
    // the key's case still matters.
    EXPECT_EQ(AesEncryptText(plain, "short"), AesEncryptText(plain, QByteArray("short") + QByteArray(27, '\0')));
    EXPECT_EQ(AesEncryptText(plain, kKey + "ignored"), AesEncryptText(plain, kKey));
    EXPECT_NE(AesEncryptText(plain, "short"), AesEncryptText(plain, "shorT"));
}

TEST(AesEncryptText, ZeroFillsTheLastBlockAndRoundTrips)
{
    struct Case
    {
        qsizetype plainSize;
        qsizetype envelopeSize;
    };
    // Sizes: 0 gives only the 4-byte prefix, 1 and 16 give one block (20), 17 gives two (36), and
    // 1000 gives 63 blocks, 4 + 1008 = 1012.
    for (const Case c : {Case{0, 4}, Case{1, 20}, Case{16, 20}, Case{17, 36}, Case{1000, 1012}}) {
        SCOPED_TRACE(c.plainSize);
        const QByteArray plain = randomBytes(c.plainSize);
        const QByteArray envelope = AesEncryptText(plain, kKey);
        ASSERT_EQ(envelope.size(), c.envelopeSize);
        EXPECT_EQ(envelope.first(4), lengthPrefix(qint32(c.plainSize)));
        EXPECT_EQ(AesDecryptText(envelope, kKey), plain);
    }
    // The 17th byte alone in its block, padded with 15 zeros.
    const QByteArray plain = randomBytes(17);
    // The second block of the 17-byte envelope equals the first block of the 17th byte followed by
    // 15 zeros.
    EXPECT_EQ(AesEncryptText(plain, kKey).sliced(20),
              AesEncryptText(plain.sliced(16) + QByteArray(15, '\0'), kKey).sliced(4));
}

TEST(AesDecryptText, RejectsMalformedEnvelopes)
{
    // One bare 16-byte cipher block, without the length prefix.
    const QByteArray block = AesEncryptText(QByteArray(16, 'x'), kKey).sliced(4);
    // Each case fails the size check: no complete prefix (empty, 3 bytes), blocks not a multiple
    // of 16 (15, 17), a negative length, or a length greater than the bytes the blocks hold (17
    // with 16, 1 with none).
    const struct
    {
        const char *name;
        QByteArray envelope;
    } cases[] = {
        {"empty", QByteArray()},
        {"cut length", QByteArrayLiteral("\x01\x00\x00")},
        {"partial block", lengthPrefix(16) + block.first(15)},
        {"block and a byte", lengthPrefix(16) + block + 'x'},
        {"negative length", lengthPrefix(-1) + block},
        {"length past the blocks", lengthPrefix(17) + block},
        {"length without blocks", lengthPrefix(1)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        expectError([&] { AesDecryptText(c.envelope, kKey); }, u"Invalid buffer size for decryption"_s);
    }
}

TEST(AesDecryptText, WrongKeyGivesGarbageOfTheStoredLength)
{
    const QByteArray plain = QByteArrayLiteral("the answer is C");
    // Decryption does not check the key: the wrong key is padded like any other and yields bytes
    // of the stored length.
    const QByteArray decrypted = AesDecryptText(AesEncryptText(plain, kKey), "another key");
    EXPECT_EQ(decrypted.size(), plain.size());
    EXPECT_NE(decrypted, plain);
}

// Holds the data in a QBuffer, but lets only the first readLimit bytes be read and
// accepts only writeLimit bytes, like a damaged file or a full disk.
class FaultyBuffer : public QBuffer
{
public:
    FaultyBuffer(qint64 readLimit, qint64 writeLimit) : m_readLimit(readLimit), m_writeLimit(writeLimit) {}

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // Limits are absolute positions; once pos() reaches readLimit, reads return 0 bytes, so
        // the data looks cut short.
        return QBuffer::readData(data, std::clamp<qint64>(m_readLimit - pos(), 0, maxSize));
    }
    qint64 writeData(const char *data, qint64 size) override
    {
        return QBuffer::writeData(data, std::clamp<qint64>(m_writeLimit - pos(), 0, size));
    }

private:
    qint64 m_readLimit;
    qint64 m_writeLimit;
};

class AesStream : public ::testing::Test
{
protected:
    AesStream()
    {
        // 150,001 is 9,375 × 16 + 1, so the last block holds one byte and 15 zeros.
        m_plain = randomBytes(150'001); // several chunks and a partial last block
        m_source.setData(m_plain);
        m_source.open(QIODevice::ReadOnly);
        m_target.open(QIODevice::WriteOnly);
    }

    // Strips the 4-byte prefix, since the stream forms write only the blocks.
    QByteArray encryptedBody(const QByteArray &plain) { return AesEncryptText(plain, kKey).sliced(4); }

    QByteArray m_plain;
    QBuffer m_source;
    QBuffer m_target;
};

TEST_F(AesStream, CountZeroEncryptsTheWholeSourceFromItsStart)
{
    // Count 0 ignores the position of 1000 and encrypts from the start.
    m_source.seek(1000);
    AesEncryptStream(m_source, 0, kKey, m_target);
    EXPECT_EQ(m_target.data(), encryptedBody(m_plain));

    QBuffer cipher(&m_target.buffer());
    cipher.open(QIODevice::ReadOnly);
    // Count 0 decrypts from the start despite this seek. With no stored length, the output keeps
    // the 15 padding zeros.
    cipher.seek(16);
    QBuffer decrypted;
    decrypted.open(QIODevice::WriteOnly);
    AesDecryptStream(cipher, 0, kKey, decrypted);
    EXPECT_EQ(decrypted.data().first(m_plain.size()), m_plain);
    EXPECT_EQ(decrypted.data().sliced(m_plain.size()), QByteArray(15, '\0'));
}

TEST_F(AesStream, CountStartsAtThePositionAndIsClippedToTheRest)
{
    m_source.seek(100);
    AesEncryptStream(m_source, 40, kKey, m_target);
    EXPECT_EQ(m_target.data(), encryptedBody(m_plain.sliced(100, 40)));

    m_target.buffer().clear();
    m_target.seek(0);
    m_source.seek(m_plain.size() - 20);
    // The count of 1,000,000 is clipped to the 20 bytes that remain, and the source ends at its
    // end.
    AesEncryptStream(m_source, 1'000'000, kKey, m_target);
    EXPECT_EQ(m_target.data(), encryptedBody(m_plain.last(20)));
    EXPECT_TRUE(m_source.atEnd());
}

TEST_F(AesStream, DecryptionNeedsWholeBlocks)
{
    // 17 is not a whole number of blocks, so the call fails before writing anything.
    expectError([&] { AesDecryptStream(m_source, 17, kKey, m_target); }, u"Invalid buffer size for decryption"_s);
    EXPECT_TRUE(m_target.data().isEmpty());
}

TEST_F(AesStream, ShortTransfersFail)
{
    // Only 70,000 of the 150,001 bytes can be read; the second buffer accepts only 70,000 bytes
    // written.
    FaultyBuffer damagedSource(70'000, 0);
    damagedSource.setData(m_plain);
    damagedSource.open(QIODevice::ReadOnly);
    expectError([&] { AesEncryptStream(damagedSource, 0, kKey, m_target); }, u"Stream read error"_s);

    FaultyBuffer fullDisk(0, 70'000);
    fullDisk.open(QIODevice::WriteOnly);
    expectError([&] { AesEncryptStream(m_source, 0, kKey, fullDisk); }, u"Stream write error"_s);
}

} // namespace
