/*
 * Compares TextCrc32 with zlib's crc32 after undoing zlib's final complement, over empty, short,
 * well-known and patterned inputs, and checks that input longer than 65536 bytes is refused.
 */
#include "devices/text_crc32.h"
#include "support/test_helpers.h"

#include <gtest/gtest.h>
#include <zlib.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// zlib starts from all ones and complements at the end; TextCrc32 only starts from all ones.
quint32 complementedZlibCrc(const QByteArray &bytes)
{
    // For empty input, zlib gives 0, which complements to 0xFFFFFFFF.
    return ~quint32(crc32(0L, reinterpret_cast<const Bytef *>(bytes.constData()), uInt(bytes.size())));
}

QByteArray pattern(qsizetype size)
{
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(i * 7 + i / 251);
    return bytes;
}

TEST(TextCrc32, IsTheCommonCrc32WithoutItsFinalComplement)
{
    const QByteArray texts[] = {
        QByteArray(),
        QByteArrayLiteral("a"),
        QByteArrayLiteral("123456789"),
        QByteArrayLiteral("9E107D9D372BB6826BD81D3542A419D6_65547"),
        pattern(256),
    };
    for (const QByteArray &text : texts)
        EXPECT_EQ(TextCrc32(text), complementedZlibCrc(text)) << text.toStdString();
    EXPECT_EQ(TextCrc32(QByteArray()), 0xFFFFFFFFu);
    // 0xCBF43926 is the standard CRC-32 check value of "123456789"; TextCrc32 gives its
    // complement.
    EXPECT_EQ(TextCrc32(QByteArrayLiteral("123456789")), ~0xCBF43926u);
}

TEST(TextCrc32, TakesAtMost65536Bytes)
{
    QByteArray text = pattern(65536);
    EXPECT_EQ(TextCrc32(text), complementedZlibCrc(text));
    // 65537 bytes, one past the limit, raise "too long".
    text.append('x');
    EXPECT_EQ(errorText([&] { TextCrc32(text); }), u"too long"_s);
}

} // namespace
