/*
 * Checks the MD5 helpers against fixed digests. Md5Hex hashes a whole byte array into upper-case
 * hex. Md5HexOfStream hashes bytes read from a QIODevice, here the fixture's open read-only
 * buffer.
 */
#include "core/cipher/md5.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace {

TEST(Md5Hex, GivesUpperCaseDigests)
{
    EXPECT_EQ(Md5Hex(QByteArray()), QByteArrayLiteral("D41D8CD98F00B204E9800998ECF8427E"));
    EXPECT_EQ(Md5Hex(QByteArrayLiteral("abc")), QByteArrayLiteral("900150983CD24FB0D6963F7D28E17F72"));
}

class Md5Stream : public ::testing::Test
{
protected:
    Md5Stream()
    {
        // Adding i / 256 shifts each 256-byte block, so no two blocks are alike and a chunk read
        // from the wrong place changes the digest.
        for (int i = 0; i < 10'000; ++i)
            m_data.append(char(i * 31 + i / 256));
        m_stream.setData(m_data);
        m_stream.open(QIODevice::ReadOnly);
    }

    QByteArray m_data;
    QBuffer m_stream;
};

TEST_F(Md5Stream, NegativeCountDigestsTheWholeStreamFromItsStart)
{
    m_stream.seek(5000);
    EXPECT_EQ(Md5HexOfStream(m_stream, -1), Md5Hex(m_data));
    EXPECT_TRUE(m_stream.atEnd());
}

TEST_F(Md5Stream, CountStartsAtThePositionAndIsClippedToTheRest)
{
    m_stream.seek(100);
    EXPECT_EQ(Md5HexOfStream(m_stream, 8200), Md5Hex(m_data.sliced(100, 8200)));
    // This call starts at 8300, where the previous call stopped. It asks for 8200 bytes but only
    // 1700 remain, so it digests just those.
    EXPECT_EQ(Md5HexOfStream(m_stream, 8200), Md5Hex(m_data.sliced(8300)));
    EXPECT_EQ(Md5HexOfStream(m_stream, 0), Md5Hex(QByteArray()));
}

} // namespace
