/*
 * Tests TQ8CMsg, which writes and reads messages as JSON objects wrapped in [Q8CMSG] … [/Q8CMSG]
 * tags. Writing emits only non-empty fields, in a fixed key order, with strict escaping. Reading
 * tolerates surrounding whitespace, case-insensitive keys and non-string values. Text without both
 * tags, or over the size limit, gives an empty message, while malformed JSON between the tags
 * throws LecternError and still empties the message. createTime comes from the clock given at
 * construction and survives Assign and FromText unless the incoming text carries one.
 */
#include "devices/message/terminal_message.h"

#include "core/clock.h"
#include "core/lectern_error.h"
#include "support/fixed_clock.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

const FixedClock kClock{QDateTime(QDate(2026, 3, 4), QTime(8, 5, 3, 7))};

// The expected clock format pads milliseconds to three digits, so 7 ms gives ".007".
const QString kStamp = u"2026-03-04 08:05:03.007"_s;

QString wire(const QString &json)
{
    return u"[Q8CMSG]"_s + json + u"[/Q8CMSG]"_s;
}

// Every field with its key, in wire order.
std::vector<std::pair<QString, QString TQ8CMsg::*>> allFields()
{
    // Member pointers let the tests set and compare every field in a loop; the order is the order
    // ToText writes them.
    return {
        {u"msgid"_s, &TQ8CMsg::msgid},
        {u"msgfrom"_s, &TQ8CMsg::msgfrom},
        {u"msgto"_s, &TQ8CMsg::msgto},
        {u"cmd"_s, &TQ8CMsg::cmd},
        {u"data"_s, &TQ8CMsg::data},
        {u"qid"_s, &TQ8CMsg::qid},
        {u"qno"_s, &TQ8CMsg::qno},
        {u"sheetno"_s, &TQ8CMsg::sheetno},
        {u"qcount"_s, &TQ8CMsg::qcount},
        {u"runmode"_s, &TQ8CMsg::runmode},
        {u"qtype"_s, &TQ8CMsg::qtype},
        {u"pageno"_s, &TQ8CMsg::pageno},
        {u"pagecount"_s, &TQ8CMsg::pagecount},
        {u"pageinfo"_s, &TQ8CMsg::pageinfo},
        {u"fileserver"_s, &TQ8CMsg::fileserver},
        {u"answer_content"_s, &TQ8CMsg::answer_content},
        {u"time_limit"_s, &TQ8CMsg::time_limit},
        {u"custom_param1"_s, &TQ8CMsg::custom_param1},
        {u"custom_param2"_s, &TQ8CMsg::custom_param2},
        {u"custom_param3"_s, &TQ8CMsg::custom_param3},
        {u"custom_param4"_s, &TQ8CMsg::custom_param4},
        {u"content_type"_s, &TQ8CMsg::content_type},
        {u"content_size"_s, &TQ8CMsg::content_size},
        {u"content_part"_s, &TQ8CMsg::content_part},
        {u"content_body"_s, &TQ8CMsg::content_body},
        {u"lock_pwd"_s, &TQ8CMsg::lock_pwd},
        {u"createTime"_s, &TQ8CMsg::createTime},
    };
}

TEST(TerminalMessage, WritesOnlyTheNonEmptyFieldsInOrder)
{
    TQ8CMsg msg{kClock};
    // A new message has only the clock's createTime set.
    EXPECT_EQ(msg.ToText(), wire(u"{\"createTime\":\""_s + kStamp + u"\"}"_s));

    msg.cmd = u"start"_s;
    EXPECT_EQ(msg.ToText(), wire(u"{\"cmd\":\"start\",\"createTime\":\""_s + kStamp + u"\"}"_s));

    QString expected = u"{"_s;
    int n = 0;
    // Field n gets "vn", so createTime, the 27th entry, is overwritten with "v27" and written last
    // like the rest.
    for (const auto &[key, member] : allFields()) {
        msg.*member = u"v"_s + QString::number(++n);
        expected += (n > 1 ? u","_s : QString()) + u'"' + key + u"\":\"v"_s + QString::number(n) + u'"';
    }
    EXPECT_EQ(msg.ToText(), wire(expected + u'}'));
}

TEST(TerminalMessage, QuotesFieldTextForStrictReaders)
{
    struct Case
    {
        QString value;
        QString written;
    };
    const Case cases[] = {
        {u"a\"b\\c"_s, u"a\\\"b\\\\c"_s},
        {u"\b\t\n\f\r"_s, u"\\b\\t\\n\\f\\r"_s},
        {u"</p> a/b"_s, u"<\\/p> a/b"_s},
        {u"中文 ÄÖ"_s, u"中文 ÄÖ"_s},
        {QString(QChar(1)) + QChar(0x1f) + QChar(0x7f), u"\\u0001\\u001f"_s + QChar(0x7f)},
        {u"x[/Q8CMSG]y[Q8CMSG]"_s, u"x|/Q8CMSG|y|Q8CMSG|"_s},
    };
    for (const Case &c : cases) {
        TQ8CMsg msg{kClock};
        // Clearing createTime leaves content_body as the only field written.
        msg.createTime.clear();
        msg.content_body = c.value;
        EXPECT_EQ(msg.ToText(), wire(u"{\"content_body\":\""_s + c.written + u"\"}"_s)) << c.value.toStdString();
    }
}

TEST(TerminalMessage, RoundTripsEveryField)
{
    TQ8CMsg sent{kClock};
    int n = 0;
    for (const auto &[key, member] : allFields())
        sent.*member = key + u" 第"_s + QString::number(++n) + u"题 \"引号\" \\ </b>\t\u0002"_s;
    sent.content_body += u"[/Q8CMSG]"_s;

    TQ8CMsg received{kClock};
    received.FromText(QString::fromUtf8(sent.ToText().toUtf8()));

    for (const auto &[key, member] : allFields()) {
        // The tag written into content_body comes back in its bar form; replace edits sent's own
        // copy, which is only used as the expected value.
        const QString expected = key == u"content_body"_s ? (sent.*member).replace(u"[/Q8CMSG]"_s, u"|/Q8CMSG|"_s)
                                                         : sent.*member;
        EXPECT_EQ(received.*member, expected) << key.toStdString();
    }
}

TEST(TerminalMessage, ReadsWhatTerminalsSend)
{
    struct Case
    {
        QString text;
        QString TQ8CMsg::*member;
        QString expected;
    };
    // Leading whitespace and a trailing CR, LF and NUL are ignored. Keys match in any case.
    // Numbers and booleans are kept as their text. A null, or the string "null" in any case, reads
    // as empty. Unknown keys are skipped. A surrogate-pair escape joins into one character.
    const Case cases[] = {
        {u" \r\n\t[Q8CMSG]{\"cmd\":\"login\"}[/Q8CMSG]\r\n\u0000"_s, &TQ8CMsg::cmd, u"login"_s},
        {wire(u"{\"MSGID\":\"17\"}"_s), &TQ8CMsg::msgid, u"17"_s},
        {wire(u"{\"qno\":3}"_s), &TQ8CMsg::qno, u"3"_s},
        {wire(u"{\"qno\":1.5}"_s), &TQ8CMsg::qno, u"1.5"_s},
        {wire(u"{\"data\":true}"_s), &TQ8CMsg::data, u"true"_s},
        {wire(u"{\"data\":null,\"cmd\":\"x\"}"_s), &TQ8CMsg::data, QString()},
        {wire(u"{\"data\":\"NuLl\",\"cmd\":\"x\"}"_s), &TQ8CMsg::data, QString()},
        {wire(u"{\"data\":\"AB\",\"unknown\":\"x\"}"_s), &TQ8CMsg::data, u"AB"_s},
        {wire(u"{\"content_body\":\"a|/Q8CMSG|b\"}"_s), &TQ8CMsg::content_body, u"a|/Q8CMSG|b"_s},
        {wire(u"{\"data\":\"\\u4e2d\\/\"}"_s), &TQ8CMsg::data, u"中/"_s},
        {wire(u"{ \"cmd\" :\t\"a\\u0041\\n\" ,\r\n\"data\":\"x\" }"_s), &TQ8CMsg::cmd, u"aA\n"_s},
        {wire(u"{\"cmd\":\"\\ud83d\\ude00\"}"_s), &TQ8CMsg::cmd, u"\U0001F600"_s},
        {wire(u"{}"_s), &TQ8CMsg::cmd, QString()},
    };
    for (const Case &c : cases) {
        TQ8CMsg msg{kClock};
        msg.FromText(c.text);
        EXPECT_EQ(msg.*c.member, c.expected) << c.text.toStdString();
    }
}

// Text before or after the tags, a missing or lower-case tag, and empty text all leave cmd cleared
// while createTime is kept.
TEST(TerminalMessage, TextsWithoutBothTagsAreNoMessage)
{
    const QString notMessages[] = {
        u"x[Q8CMSG]{\"cmd\":\"a\"}[/Q8CMSG]"_s,
        u"[Q8CMSG]{\"cmd\":\"a\"}[/Q8CMSG]x"_s,
        u"[Q8CMSG]{\"cmd\":\"a\"}"_s,
        u"{\"cmd\":\"a\"}[/Q8CMSG]"_s,
        u"[q8cmsg]{\"cmd\":\"a\"}[/q8cmsg]"_s,
        u"[Q8CMSG]/Q8CMSG]"_s,
        QString(),
    };
    for (const QString &text : notMessages) {
        TQ8CMsg msg{kClock};
        msg.cmd = u"old"_s;
        msg.FromText(text);
        EXPECT_TRUE(msg.cmd.isEmpty()) << text.toStdString();
        EXPECT_EQ(msg.createTime, kStamp);
    }
}

TEST(TerminalMessage, MalformedJsonBetweenTheTagsThrowsAndLeavesTheMessageEmpty)
{
    // Nine nested arrays throw while seven are read, so the nesting limit lies between the two.
    const QString deep = u"{\"data\":"_s + QString(9, u'[') + QString(9, u']') + u'}';
    for (const QString &json : {u"{\"cmd\":}"_s, u"{\"cmd\":\"a\""_s, u"[\"cmd\"]"_s, QString(), deep,
                                u"{\"cmd\":\"a\",}"_s, u"{\"cmd\":\"a\"} x"_s, u"{\"cmd\":\"a\\u00\"}"_s}) {
        TQ8CMsg msg{kClock};
        msg.cmd = u"old"_s;
        EXPECT_THROW(msg.FromText(wire(json)), LecternError) << json.toStdString();
        // A throw still clears the fields that were set before the call.
        EXPECT_TRUE(msg.cmd.isEmpty());
    }
}

TEST(TerminalMessage, NestingWithinTheLimitAndBracketsInTextsAreRead)
{
    TQ8CMsg msg{kClock};
    msg.FromText(wire(u"{\"cmd\":\"a\\\"{{{{{{{{{[\",\"data\":"_s + QString(7, u'[') + QString(7, u']') + u'}'));
    EXPECT_EQ(msg.cmd, u"a\"{{{{{{{{{["_s);
    // A non-string value is kept as its raw JSON text.
    EXPECT_EQ(msg.data, QString(7, u'[') + QString(7, u']'));
}

TEST(TerminalMessage, TextsLongerThanTheLimitAreNoMessage)
{
    const QString frame = wire(u"{\"data\":\"\"}"_s);
    // The frame is ASCII, so its size counts bytes; filler characters are added to bring the total
    // UTF-8 size to about `bytes`.
    const auto textOfBytes = [&](qsizetype bytes, const QString &filler, int fillerBytes) {
        const QString body = filler.repeated((bytes - frame.size()) / fillerBytes);
        return wire(u"{\"data\":\""_s + body + u"\"}"_s);
    };
    TQ8CMsg msg{kClock};

    msg.FromText(textOfBytes(TQ8CMsg::kMaxTextBytes, u"a"_s, 1));
    // A text of exactly kMaxTextBytes is read in full.
    EXPECT_EQ(msg.data.size(), TQ8CMsg::kMaxTextBytes - frame.size());

    msg.FromText(textOfBytes(TQ8CMsg::kMaxTextBytes + 1, u"a"_s, 1));
    // One byte over the limit is dropped, and the earlier data is cleared too.
    EXPECT_TRUE(msg.data.isEmpty());

    // The limit counts UTF-8 bytes, not characters: a Chinese character takes three.
    const QString chinese = textOfBytes(TQ8CMsg::kMaxTextBytes + 3, u"题"_s, 3);
    // Fewer characters than the limit, so only a byte count can reject it.
    ASSERT_LT(chinese.size(), TQ8CMsg::kMaxTextBytes);
    msg.FromText(chinese);
    EXPECT_TRUE(msg.data.isEmpty());
}

TEST(TerminalMessage, CreateTimeSurvivesClearAssignAndMessagesWithoutOne)
{
    TQ8CMsg msg{kClock};
    ASSERT_EQ(msg.createTime, kStamp);
    msg.cmd = u"a"_s;

    TQ8CMsg other;
    other.createTime = u"2020-01-01 00:00:00.000"_s;
    other.cmd = u"b"_s;
    other.lock_pwd = u"[UNLOCK]"_s;
    // Assign copies the other message's fields but keeps this message's own createTime.
    msg.Assign(&other);
    EXPECT_EQ(msg.cmd, u"b"_s);
    EXPECT_EQ(msg.lock_pwd, u"[UNLOCK]"_s);
    EXPECT_EQ(msg.createTime, kStamp);

    // A null source clears every field except createTime.
    msg.Assign(nullptr);
    EXPECT_TRUE(msg.cmd.isEmpty());
    EXPECT_TRUE(msg.lock_pwd.isEmpty());
    EXPECT_EQ(msg.createTime, kStamp);

    msg.FromText(wire(u"{\"cmd\":\"c\"}"_s));
    EXPECT_EQ(msg.createTime, kStamp);
    // A createTime key in the text, in any case, does replace the stamp.
    msg.FromText(wire(u"{\"createtime\":\"2021-05-06 07:08:09.010\"}"_s));
    EXPECT_EQ(msg.createTime, u"2021-05-06 07:08:09.010"_s);
}

TEST(TerminalMessage, FormatsAndParsesAddresses)
{
    // The empty teacher or student part is left out of the address.
    EXPECT_EQ(TQ8CMsg::FormatAddress(u"12"_s, u"7"_s, QString()), u"class:12/teacher:7"_s);
    EXPECT_EQ(TQ8CMsg::FormatAddress(u"12"_s, QString(), u"all"_s), u"class:12/student:all"_s);
    EXPECT_EQ(TQ8CMsg::FormatAddress(u"12"_s, u"7"_s, u"3"_s), u"class:12/teacher:7/student:3"_s);

    struct Case
    {
        QString text;
        TerminalAddress expected;
    };
    // Parts are trimmed and may come in any order; unknown parts such as room are ignored, and an
    // empty value yields an empty address.
    const Case cases[] = {
        {u"class:12/teacher:7/student:3"_s, {u"12"_s, u"7"_s, u"3"_s}},
        {u" student:all / class:5 /room:9"_s, {u"5"_s, QString(), u"all"_s}},
        {u"teacher:"_s, {}},
        {QString(), {}},
    };
    for (const Case &c : cases) {
        const TerminalAddress address = TQ8CMsg::ParseAddress(c.text);
        EXPECT_EQ(address.classId, c.expected.classId) << c.text.toStdString();
        EXPECT_EQ(address.teacherId, c.expected.teacherId) << c.text.toStdString();
        EXPECT_EQ(address.studentId, c.expected.studentId) << c.text.toStdString();
    }
}

} // namespace
