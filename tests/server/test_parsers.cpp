/*
 * Unit tests of two text parsers, run with no server or database. ArrayLiteral formats and parses
 * array literals, and SessionCommand::parse reads commands made of bracketed fields. The array
 * tests check a round trip, the forms the database writes (bare and quoted nulls, subscripted and
 * nested arrays) and malformed text, which parses to nullopt. The session-command tests check how
 * fields are read and the exact message of each refusal.
 */
#include "server/database/array_literal.h"
#include "server/session/session_command.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

using Elements = ArrayLiteral::Elements;

TEST(ArrayLiteral, QuotesEveryElementAndKeepsNullsApart)
{
    const Elements elements = {QByteArray("a\"b"), QByteArray("c\\d"), std::nullopt, QByteArray("NULL"),
                               QByteArray(""), QByteArray(" x,{y} ")};
    // format quotes every element, escapes " and \, and writes nullopt as a bare NULL, so the text
    // "NULL" stays a string after a round trip.
    const QByteArray text = ArrayLiteral::format(elements);
    EXPECT_EQ(text, QByteArray(R"({"a\"b","c\\d",NULL,"NULL",""," x,{y} "})"));
    // parse must give back exactly the list that format wrote.
    EXPECT_EQ(ArrayLiteral::parse(text), elements);
    EXPECT_EQ(ArrayLiteral::format({}), QByteArray("{}"));
}

TEST(ArrayLiteral, ReadsTheFormsTheDatabaseWrites)
{
    struct Case
    {
        QByteArray text;
        std::optional<Elements> elements;
    };
    // The bounds prefix "[0:1]=" is skipped, nested arrays flatten in order, and a bare null in
    // any case is null while a quoted one is text. The C++ text "{\"\\\\x00ff\"}" is {"\\x00ff"},
    // which unescapes to \x00ff.
    const Case cases[] = {
        {"{}", Elements{}},
        {"{1,NULL,-5}", Elements{QByteArray("1"), std::nullopt, QByteArray("-5")}},
        {"{null,\"null\"}", Elements{std::nullopt, QByteArray("null")}},
        {"[0:1]={7,8}", Elements{QByteArray("7"), QByteArray("8")}},
        {"{{1,2},{3,4}}", Elements{QByteArray("1"), QByteArray("2"), QByteArray("3"), QByteArray("4")}},
        {"{\"\\\\x00ff\"}", Elements{QByteArray("\\x00ff")}},
        {"", std::nullopt},
        {"{1,2", std::nullopt},
        {"{\"open}", std::nullopt},
        {"{1}x", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(ArrayLiteral::parse(c.text), c.elements);
    }
}

TEST(SessionCommand, ReadsNameAndFieldsStrictly)
{
    // A field's value runs from "=" to the next "]", so "教室[3=x" is a single value. The field
    // "GUID=" gives an empty string.
    const SessionCommand::Parsed logon =
        SessionCommand::parse(u"[SESSION_LOGON][USERNAME=A1B2][MACHINENAME=教室[3=x][DOAVER=5.44][GUID=]"_s);
    ASSERT_TRUE(logon.command) << logon.error.toStdString();
    EXPECT_EQ(logon.command->name(), u"SESSION_LOGON"_s);
    EXPECT_EQ(logon.command->field(u"MACHINENAME"_s), u"教室[3=x"_s);
    EXPECT_EQ(logon.command->field(u"GUID"_s), u""_s);

    struct Case
    {
        QString text;
        QString error;
    };
    // Field names are compared without regard to case, so "audsid" repeats AUDSID and the error
    // names the field in upper case. A trailing space counts as text outside the brackets.
    const Case refused[] = {
        {u""_s, u"empty session command"_s},
        {u"SESSION_COMMIT"_s, u"text outside brackets in a session command"_s},
        {u"[SESSION_COMMIT][AUDSID=1] "_s, u"text outside brackets in a session command"_s},
        {u"[SESSION_COMMIT][AUDSID=1"_s, u"unclosed bracket in a session command"_s},
        {u"[AUDSID=1]"_s, u"a session command starts with its name"_s},
        {u"[SESSION_COMMIT][AUDSID]"_s, u"a field of a session command is NAME=value"_s},
        {u"[SESSION_COMMIT][AUDSID=1][audsid=2]"_s, u"field given twice in a session command: AUDSID"_s},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.text.toStdString());
        const SessionCommand::Parsed parsed = SessionCommand::parse(c.text);
        EXPECT_FALSE(parsed.command);
        EXPECT_EQ(parsed.error, c.error);
    }
}
