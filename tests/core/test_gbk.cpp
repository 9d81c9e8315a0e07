#include "core/gbk.h"
#include "support/test_helpers.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(Gbk, EncodesDecodesAndCountsBytes)
{
    struct Case
    {
        QString text;
        QByteArray gbk;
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
        EXPECT_EQ(Gbk::truncatedBytes(Gbk::encode(c.text), c.maxBytes), Gbk::encode(c.expected));
    }
}

TEST(Gbk, LoneTrailingLeadByte)
{
    const QByteArray cut = QByteArray::fromHex("61b3");
    EXPECT_EQ(Gbk::decode(cut), u"a?"_s);
    EXPECT_EQ(Gbk::truncatedBytes(cut, 2), QByteArrayLiteral("a"));
}
