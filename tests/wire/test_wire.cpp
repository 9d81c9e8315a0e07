/*
 * Checks the wire layer from its bytes up. The frame tests compare an uncompressed frame byte for
 * byte with a hand-built header, feed a zipped frame in one byte at a time, and check that each
 * damaged frame is refused with its exact error text. The message tests send requests and
 * responses through WireCodec and back, refuse malformed requests, and fix texts as a length
 * followed by UTF-8 bytes.
 */
#include "support/wire_frame_header.h"
#include "wire/wire_frame.h"
#include "wire/wire_message.h"

#include <QtEndian>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(WireFrame, UncompressedLayoutIsByteExact)
{
    // CRC-32 of "abc" is 0x352441C2.
    EXPECT_EQ(WireFrame::encode("abc", WireFrame::Format::Binary), frameHeader(0, 3, 3, 0x352441C2) + "abc");
}

// A payload of 5000 repeated bytes compresses well, so the zipped frame must come out shorter than
// the payload itself.
TEST(WireFrame, ZippedFramesRoundTripAcrossPartialArrivals)
{
    const QByteArray payload = QByteArray(5000, 'x') + "tail";
    const QByteArray frame = WireFrame::encode(payload, WireFrame::Format::Zipped);
    EXPECT_LT(frame.size(), payload.size()) << "the zipped format compresses";
    EXPECT_EQ(frame[4], '\x03') << "compressed, zipped format";
    EXPECT_EQ(WireFrame::formatOf(WireFrame::encode("short", WireFrame::Format::Zipped)), WireFrame::Format::Zipped)
        << "a short frame travels plain but names its sender's format";

    // Every prefix shorter than the whole frame must report needMore. Then the last byte arrives
    // together with a second frame, and each take must remove exactly one frame, so the buffer
    // ends empty.
    QByteArray buffer;
    for (qsizetype i = 0; i < frame.size() - 1; ++i) {
        buffer += frame[i];
        EXPECT_TRUE(WireFrame::take(buffer).needMore);
    }
    buffer += frame.back() + WireFrame::encode("next", WireFrame::Format::Zipped);
    EXPECT_EQ(WireFrame::take(buffer).payload, payload);
    EXPECT_EQ(WireFrame::take(buffer).payload, QByteArray("next"));
    EXPECT_TRUE(buffer.isEmpty());
}

TEST(WireFrame, DamagedFramesAreRefused)
{
    const QByteArray good = WireFrame::encode("hello", WireFrame::Format::Binary);
    struct Case
    {
        const char *what;
        QByteArray bytes;
        QString error;
    };
    // Overwriting the last payload byte leaves the header as it was, so only the checksum no
    // longer matches.
    QByteArray flipped = good;
    flipped[flipped.size() - 1] = 'X';
    const Case cases[] = {
        {"foreign bytes", QByteArrayLiteral("GET / HTTP/1.1\r\n\r\n"), u"Not a Lectern wire frame"_s},
        {"changed payload", flipped, u"Transfer verification failed"_s},
        {"huge announced size", frameHeader(1, 0xFFFFFFFF, 10, 0) + "0123456789", u"Frame is too large"_s},
        {"unknown flag", frameHeader(4, 1, 1, 0) + "a", u"Unknown frame flags"_s},
        {"lengths disagree", frameHeader(0, 2, 1, 0) + "a", u"Frame lengths disagree"_s},
        {"not zlib", frameHeader(1, 5, 5, 0x8587D865) + "hello", u"Transfer verification failed"_s},
    };
    // Every case must give no payload and no needMore, only the exact error. Foreign bytes are
    // refused at once, even though there are fewer of them than a whole header and payload.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray buffer = c.bytes;
        const WireFrame::TakeResult result = WireFrame::take(buffer);
        EXPECT_FALSE(result.payload);
        EXPECT_FALSE(result.needMore);
        EXPECT_EQ(result.error, c.error);
    }
}

// The binds cover every direction the test uses, an array bind holding a typed null, a non-ASCII
// string, a date, raw bytes and a LOB, so each must survive encode and parse and compare equal.
TEST(WireMessage, RequestsAndResponsesRoundTrip)
{
    WireRequest execute;
    execute.kind = WireRequest::Kind::Execute;
    execute.text = u"records.question_batch"_s;
    execute.prefetchRows = 100;
    execute.binds = {
        {u"res_id"_s, WireType::Integer, WireBind::Direction::InOut, true,
         {WireValue::integer(-3), WireValue::null(WireType::Integer)}},
        {u"title"_s, WireType::String, WireBind::Direction::In, false, {WireValue::string(u"晨曦"_s)}},
        {u"score"_s, WireType::Float, WireBind::Direction::In, false, {WireValue::number(2.5)}},
        {u"created"_s, WireType::Date, WireBind::Direction::In, false, {WireValue::date(OleDate{46000.25})}},
        {u"content"_s, WireType::Blob, WireBind::Direction::In, false, {WireValue::blob("\x00\x01"_ba)}},
        {u"big"_s, WireType::Clob, WireBind::Direction::In, false, {WireValue::lob(WireType::Clob, 7, 4000)}},
    };
    const auto parsed = WireCodec::parseRequest(WireCodec::encode(execute));
    ASSERT_TRUE(parsed.message) << parsed.error.toStdString();
    EXPECT_EQ(*parsed.message, execute);

    // A handle of 9 and endOfRows set to false are not the defaults, so they check that the
    // response's trailing fields also survive the round trip.
    WireResponse result;
    result.kind = WireResponse::Kind::Result;
    result.columns = {{u"id"_s, WireType::Integer}, {u"content"_s, WireType::Blob}};
    result.rows = {{WireValue::integer(1), WireValue::lob(WireType::Blob, 3, 10)},
                   {WireValue::integer(2), WireValue::null(WireType::Blob)}};
    result.outputs = {{u"res_id"_s, WireType::Integer, WireBind::Direction::Out, false, {WireValue::integer(41)}}};
    result.handle = 9;
    result.endOfRows = false;
    const auto parsedResult = WireCodec::parseResponse(WireCodec::encode(result));
    ASSERT_TRUE(parsedResult.message);
    EXPECT_EQ(*parsedResult.message, result);

    const WireResponse error = WireResponse::error(u"ORA-00054: resource busy"_s);
    // The parsed optional is compared directly with the error response it should hold.
    EXPECT_EQ(WireCodec::parseResponse(WireCodec::encode(error)).message, error);
}

// Each case must be refused with an error starting "Malformed request": empty input, a single
// byte, a request cut short by one byte, one extra trailing byte, hugeCount (which must be refused
// without allocating for what it announces), and a scalar bind carrying two values.
TEST(WireMessage, MalformedRequestsAreRefusedWithoutHugeAllocations)
{
    WireRequest command;
    command.text = u"[SESSION_COMMIT][AUDSID=1]"_s;
    const QByteArray good = WireCodec::encode(command);

    QByteArray hugeCount = "\x02"_ba + "\x01\x00\x00\x00k"_ba + "\x00\x00\x00\x00"_ba + "\xff\xff\xff\x7f"_ba;
    QByteArray scalarWithTwoValues = WireCodec::encode(WireRequest{WireRequest::Kind::Execute, u"k"_s,
        {{u"a"_s, WireType::Integer, WireBind::Direction::In, true, {WireValue::integer(1), WireValue::integer(2)}}}});
    // Clear the bind's array flag: a scalar with two values.
    scalarWithTwoValues[scalarWithTwoValues.indexOf("a") + 3] = '\x00';

    const QByteArray cases[] = {
        {},
        "\x09"_ba,
        good.chopped(1),
        good + "x",
        hugeCount,
        scalarWithTwoValues,
    };
    for (const QByteArray &bytes : cases) {
        SCOPED_TRACE(bytes.toHex().toStdString());
        const auto parsed = WireCodec::parseRequest(bytes);
        EXPECT_FALSE(parsed.message);
        EXPECT_TRUE(parsed.error.startsWith(u"Malformed request"_s));
    }
}

TEST(WireMessage, TextsTravelAsLengthPrefixedUtf8)
{
    // Qt's own UTF-8 encoder is the reference, a lone surrogate included.
    const QString texts[] = {QString(), u"[SESSION_KEEPTRACE]"_s, u"张老师·〇"_s, u"a"_s + QChar(0xD800) + u"b"_s,
                             QString(300, u'晨')};
    // The expected bytes are the Command kind byte (the default kind, since command.kind is never
    // set), a 4-byte little-endian length, then the UTF-8 bytes. The 300 three-byte characters
    // make 900 bytes, more than one length byte could hold. The lone surrogate is replaced by
    // toUtf8, which is why the parsed text is compared with fromUtf8(utf8) and not with text.
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        WireRequest command;
        command.text = text;
        const QByteArray utf8 = text.toUtf8();
        QByteArray length(4, '\0');
        qToLittleEndian(qint32(utf8.size()), length.data());
        const QByteArray encoded = WireCodec::encode(command);
        EXPECT_EQ(encoded, char(WireRequest::Kind::Command) + length + utf8);
        const auto parsed = WireCodec::parseRequest(encoded);
        ASSERT_TRUE(parsed.message) << parsed.error.toStdString();
        EXPECT_EQ(parsed.message->text, QString::fromUtf8(utf8));
    }
}
