/*
 * Tests the Gbk codec: encode, decode, byteLength, and truncation at a byte limit that never
 * splits a two-byte character. Beyond the hand-picked cases, it compares every single high byte,
 * every lead and trail pair, and every BMP code unit against the C library's iconv CP936
 * converter. That converter is the reference, including how refused input turns into '?'.
 */
#include "core/gbk.h"
#include "support/test_helpers.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

TEST(Gbk, EncodesDecodesAndCountsBytes)
{
    struct Case
    {
        QString text;
        QByteArray gbk;
        // False where encoding loses information, so decoding can't give the text back.
        bool roundTrips = true;
    };
    const Case cases[] = {
        {u""_s, {}},
        {u"Lectern 3.1"_s, QByteArrayLiteral("Lectern 3.1")},
        {u"晨曦学堂"_s, QByteArray::fromHex("b3bfead8d1a7ccc3")},
        {u"€"_s, QByteArray::fromHex("80")},
        {u"A😀B"_s, QByteArrayLiteral("A?B"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(Gbk::encode(c.text), c.gbk);
        EXPECT_EQ(Gbk::byteLength(c.text), c.gbk.size());
        if (c.roundTrips) {
            EXPECT_EQ(Gbk::decode(c.gbk), c.text);
        }
    }
}

TEST(Gbk, TruncationNeverSplitsACharacter)
{
    struct Case
    {
        QString text;
        int maxBytes;
        QString expected;
    };
    // A limit of 3 keeps one two-byte character, since half of the next would split it. A negative
    // limit acts like zero.
    const Case cases[] = {
        {u"晨曦学堂"_s, 3, u"晨"_s},
        {u"晨曦学堂"_s, 4, u"晨曦"_s},
        {u"a晨曦"_s, 2, u"a"_s},
        {u"a晨曦"_s, 3, u"a晨"_s},
        {u"晨"_s, 1, u""_s},
        {u"abc"_s, 10, u"abc"_s},
        {u"abc"_s, 0, u""_s},
        {u"abc"_s, -1, u""_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " to " + std::to_string(c.maxBytes));
        EXPECT_EQ(Gbk::truncated(c.text, c.maxBytes), c.expected);
        // truncatedBytes must cut the encoded bytes where truncated cuts the text.
        EXPECT_EQ(Gbk::truncatedBytes(Gbk::encode(c.text), c.maxBytes), Gbk::encode(c.expected));
    }
}

TEST(Gbk, LoneTrailingLeadByte)
{
    const QByteArray cut = QByteArray::fromHex("61b3");
    // A lead byte with no trail at the end decodes to '?'. truncatedBytes drops it as an
    // unfinished character.
    EXPECT_EQ(Gbk::decode(cut), u"a?"_s);
    EXPECT_EQ(Gbk::truncatedBytes(cut, 2), QByteArrayLiteral("a"));
}

namespace {

// The C library's converter on a whole text: each sequence it refuses becomes one '?',
// a refused sequence being as long as its first byte says. Every text must convert to
// exactly what it gives.
QByteArray libraryConvert(const char *to, const char *from, QByteArrayView input, qsizetype (*refusedLength)(uchar))
{
    const iconv_t cd = iconv_open(to, from);
    // Four bytes per input byte plus slack is more than either direction can produce. Each GBK
    // pair becomes at most three UTF-8 bytes, and each refused sequence becomes one '?'.
    QByteArray output(input.size() * 4 + 8, '\0');
    char *in = const_cast<char *>(input.data());
    size_t inLeft = size_t(input.size());
    char *out = output.data();
    size_t outLeft = size_t(output.size());
    // iconv returns -1 at a sequence it refuses or can't finish. The loop skips that sequence by
    // the length given for its first byte, writes one '?', and goes on. The skip is capped by
    // inLeft so it never runs past the end.
    while (inLeft > 0 && iconv(cd, &in, &inLeft, &out, &outLeft) == size_t(-1)) {
        const size_t skip = std::min(size_t(refusedLength(uchar(*in))), inLeft);
        in += skip;
        inLeft -= skip;
        *out++ = '?';
        --outLeft;
    }
    iconv_close(cd);
    output.truncate(out - output.data());
    return output;
}

QString libraryDecode(QByteArrayView gbk)
{
    // Bytes 0x81 to 0xFE start two-byte codes, so a refused sequence starting there takes its next
    // byte with it.
    const auto length = [](uchar lead) -> qsizetype { return lead >= 0x81 && lead <= 0xFE ? 2 : 1; };
    return QString::fromUtf8(libraryConvert("UTF-8", "CP936", gbk, length));
}

QByteArray libraryEncode(const QString &text)
{
    // A UTF-8 lead byte gives the length of its sequence, so a character with no GBK code is
    // skipped whole.
    const auto length = [](uchar lead) -> qsizetype { return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1; };
    return libraryConvert("CP936", "UTF-8", text.toUtf8(), length);
}

} // namespace

TEST(Gbk, EveryCodeConvertsAsTheLibraryConverterDoes)
{
    int mismatches = 0;
    const auto expectDecodes = [&](const QByteArray &gbk) {
        // Only the first ten mismatches are reported, so a broken codec doesn't flood the output.
        // The rest are only counted.
        if (Gbk::decode(gbk) != libraryDecode(gbk) && ++mismatches <= 10)
            ADD_FAILURE() << "decoding " << gbk.toHex().toStdString();
    };
    // All 128 lone high bytes, and all 128 × 256 lead and trail pairs.
    for (int lead = 0x80; lead <= 0xFF; ++lead) {
        expectDecodes(QByteArray(1, char(lead)));
        for (int trail = 0; trail <= 0xFF; ++trail)
            expectDecodes(QByteArray(1, char(lead)) + char(trail));
    }
    // c wraps to 0 after 0xFFFF, which ends the loop. Lone surrogate units are converted too.
    for (char16_t c = 0x80; c != 0; ++c) {
        const QString text(QChar{c});
        if (Gbk::encode(text) != libraryEncode(text) && ++mismatches <= 10)
            ADD_FAILURE() << "encoding U+" << QString::number(c, 16).toStdString();
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(Gbk, MixedTextsConvertAsTheLibraryConverterDoes)
{
    const QByteArray refused[] = {
        QByteArray::fromHex("b3bf81306162"),   // a lead byte with a trail below its range takes it along
        QByteArray::fromHex("ff41b3bf80"),     // a byte that is no character, the euro sign at the end
        QByteArray::fromHex("41b3bf00b3"),     // NUL amid the text, a lead byte cut off at the end
    };
    for (const QByteArray &gbk : refused) {
        SCOPED_TRACE(gbk.toHex().toStdString());
        EXPECT_EQ(Gbk::decode(gbk), libraryDecode(gbk));
    }
    const QString texts[] = {
        u"第1题：下列各数中，哪个是负数？"_s,
        u"晨😀曦"_s,
        u"a晨"_s + QChar(0xD800) + u"b"_s + QChar(0xDC00),
        u"晨"_s + QChar(0) + u"€"_s,
    };
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(Gbk::encode(text), libraryEncode(text));
    }
}
