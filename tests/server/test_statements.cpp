/*
 * Exercises statement execution through a client that is already logged on, driving execute,
 * fetch, closeCursor and the lob calls against catalogue keys such as test.echo. Each test checks
 * the columns, rows, outputs and error texts of the answers. The helpers at the top make byte
 * content and reassemble a large object by reading it piece by piece. Some tests also read the
 * database through valueOf, so they commit with sessionCommand("[SESSION_COMMIT]") first. Order
 * matters within a test: cursors and lob handles are used after they are created, and are checked
 * as invalid once exhausted, closed or freed.
 */
#include "server/server_test.h"

#include <QRandomGenerator>

#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

// Every byte value from 0 to 255, once each and in order, 256 bytes in all, so a round trip shows
// whether any single byte is altered or dropped.
QByteArray allByteValues()
{
    QByteArray bytes;
    for (int value = 0; value < 256; ++value)
        bytes += char(value);
    return bytes;
}

// bounded(256) yields 0..255, so every byte value can occur in the content, including NUL and
// 0xff.
QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

// Reads at offset bytes.size() in pieces of at most piece bytes until size bytes are gathered; for
// 120000 bytes in 50000-byte pieces the reads start at 0, 50000 and 100000. A missing answer, a
// non-Data answer or an empty piece stops the loop early, so a short object shows up as a mismatch
// in the caller rather than an endless loop.
QByteArray readWholeLob(TestSession &session, qint64 handle, qint64 size, qint32 piece)
{
    QByteArray bytes;
    while (bytes.size() < size) {
        const std::optional<WireResponse> data = session.lobRead(handle, bytes.size(), piece);
        if (!data || data->kind != WireResponse::Kind::Data || data->data.isEmpty())
            break;
        bytes += data->data;
    }
    return bytes;
}

} // namespace

// Every test starts with a logged-on client; ServerTest::SetUp runs before loggedOn so the base
// fixture is prepared first.
class Statements : public ServerTest
{
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        m_client = loggedOn();
    }

    // Owned by the fixture, so it is released after each test.
    std::unique_ptr<FrameTestClient> m_client;
};

// Sends one bind of each type to test.echo and expects each value back in a column named after its
// bind, in bind order. The values are compared through toInteger, toFloat, toString and toBytes
// rather than by their own type, because the clob comes back in a String column.
TEST_F(Statements, ScalarBindsRoundTripWithTheirTypes)
{
    const OleDate leapDay = OleDate::fromDateTime(QDateTime(QDate(2024, 2, 29), QTime(13, 45, 30, 250)));
    struct Case
    {
        const char *what;
        QList<WireValue> values; // i, f, s, d, c, b
    };
    // Three cases: typical values with quotes, backslashes and a newline; boundary values such as
    // the lowest qint64, a negative date and an empty blob; and a null of each type. Each list
    // follows the order of names.
    const Case cases[] = {
        {"ordinary values",
         {WireValue::integer(42), WireValue::number(3.141592653589793), WireValue::string(u"中文 \"引号\" 'x' \\ 换行\n"_s),
          WireValue::date(leapDay), WireValue::clob(QString(1000, u'汉')), WireValue::blob(allByteValues())}},
        {"extremes",
         {WireValue::integer(std::numeric_limits<qint64>::min()), WireValue::number(-1e-300), WireValue::string(u""_s),
          WireValue::date(OleDate{-1.25}), WireValue::clob(u"x"_s.repeated(2500)), WireValue::blob(QByteArray("", 0))}},
        {"nulls",
         {WireValue::null(WireType::Integer), WireValue::null(WireType::Float), WireValue::null(WireType::String),
          WireValue::null(WireType::Date), WireValue::null(WireType::Clob), WireValue::null(WireType::Blob)}},
    };
    const QStringList names = {u"i"_s, u"f"_s, u"s"_s, u"d"_s, u"c"_s, u"b"_s};
    // Only c differs from its bind type: it is bound as Clob but answered as String.
    const QList<WireType> columnTypes = {WireType::Integer, WireType::Float, WireType::String,
                                         WireType::Date,    WireType::String, WireType::Blob};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QList<WireBind> binds;
        for (int i = 0; i < names.size(); ++i)
            binds.append(scalar(names[i], c.values[i]));
        const std::optional<WireResponse> result = m_client->execute(u"test.echo"_s, binds);
        ASSERT_TRUE(isResult(result));
        ASSERT_EQ(result->rows.size(), 1);
        for (int i = 0; i < names.size(); ++i) {
            SCOPED_TRACE(names[i].toStdString());
            EXPECT_EQ(result->columns[i], (WireColumn{names[i], columnTypes[i]}));
            const WireValue &got = result->rows[0][i];
            const WireValue &sent = c.values[i];
            EXPECT_EQ(got.isNull(), sent.isNull());
            EXPECT_EQ(got.toInteger(), sent.toInteger());
            EXPECT_EQ(got.toFloat(), sent.toFloat());
            EXPECT_EQ(got.toString(), sent.toString());
            EXPECT_EQ(got.toBytes(), sent.toBytes());
        }
    }
}

TEST_F(Statements, AStatementTakesItsBindsInWhateverTypesTheyCome)
{
    // Each run names its own types: none may inherit those of an earlier run.
    const struct
    {
        WireValue value;
        WireType column;
        QString text;
    } runs[] = {
        {WireValue::integer(7), WireType::Integer, u"7"_s},
        {WireValue::string(u"seven"_s), WireType::String, u"seven"_s},
        {WireValue::number(7.5), WireType::Float, u"7.5"_s},
        {WireValue::integer(8), WireType::Integer, u"8"_s},
    };
    for (const auto &run : runs) {
        SCOPED_TRACE(run.text.toStdString());
        const std::optional<WireResponse> result = m_client->execute(
            u"test.two_binds"_s, {scalar(u"a"_s, run.value), scalar(u"b"_s, WireValue::integer(1))});
        ASSERT_TRUE(isResult(result)) << describe(result).toStdString();
        EXPECT_EQ(result->columns[0].type, run.column);
        EXPECT_EQ(result->rows[0][0].toString(), run.text);
    }
}

// Adds a uniquely named column to the shapes table through valueOf between two runs of
// test.shapes. The second run must report exactly one more column, with the new one last.
TEST_F(Statements, AStatementFollowsItsTableWhenTheTableChanges)
{
    const std::optional<WireResponse> before = m_client->execute(u"test.shapes"_s, {});
    ASSERT_TRUE(isResult(before)) << describe(before).toStdString();
    const QString column = unique(u"added"_s);
    valueOf(u"alter table shapes add column \"%1\" integer"_s.arg(column));

    const std::optional<WireResponse> after = m_client->execute(u"test.shapes"_s, {});
    ASSERT_TRUE(isResult(after)) << describe(after).toStdString();
    ASSERT_EQ(after->columns.size(), before->columns.size() + 1);
    EXPECT_EQ(after->columns.last().name, column);
}

// Each array bind is echoed as an Out array output with the same name, element count, nulls and
// contents. The string array mixes quotes, a backslash, the text NULL, a real null, an empty
// string, and braces and commas. Each of these must stay distinct after passing through the array
// syntax.
TEST_F(Statements, ArrayBindsComeBackAsArrayOutputs)
{
    // Seven bytes including NUL, a quote, a backslash, braces, a comma and 0xff; the explicit
    // length keeps the leading NUL in the array.
    const QByteArray awkwardBytes("\x00\"\\{},\xff", 7);
    const WireValue day = WireValue::date(OleDate::fromDate(QDate(2023, 9, 1)));
    const QList<WireBind> binds = {
        array(u"ia"_s, WireType::Integer, {WireValue::integer(1), WireValue::null(WireType::Integer), WireValue::integer(-5)}),
        array(u"fa"_s, WireType::Float, {WireValue::number(1.5), WireValue::null(WireType::Float)}),
        array(u"sa"_s, WireType::String,
              {WireValue::string(u"a\"b"_s), WireValue::string(u"c\\d"_s), WireValue::string(u"NULL"_s),
               WireValue::null(WireType::String), WireValue::string(u""_s), WireValue::string(u" x,y{z} "_s),
               WireValue::string(u"中文"_s)}),
        array(u"da"_s, WireType::Date, {day, WireValue::null(WireType::Date)}),
        array(u"ca"_s, WireType::Clob, {WireValue::clob(QString(900, u'长'))}),
        array(u"ba"_s, WireType::Blob, {WireValue::blob(awkwardBytes), WireValue::null(WireType::Blob)}),
    };
    const std::optional<WireResponse> result = m_client->execute(u"test.echo_arrays"_s, binds);
    ASSERT_TRUE(isResult(result));
    ASSERT_EQ(result->outputs.size(), binds.size());
    for (qsizetype i = 0; i < binds.size(); ++i) {
        const WireBind &sent = binds[i];
        const WireBind &got = result->outputs[i];
        SCOPED_TRACE(sent.name.toStdString());
        EXPECT_EQ(got.name, sent.name);
        EXPECT_TRUE(got.isArray);
        EXPECT_EQ(got.direction, WireBind::Direction::Out);
        // Clob arrays are answered as String arrays; every other array keeps its own type.
        EXPECT_EQ(got.type, sent.type == WireType::Clob ? WireType::String : sent.type);
        ASSERT_EQ(got.values.size(), sent.values.size());
        for (qsizetype e = 0; e < sent.values.size(); ++e) {
            EXPECT_EQ(got.values[e].isNull(), sent.values[e].isNull()) << "element " << e;
            EXPECT_EQ(got.values[e].toString(), sent.values[e].toString()) << "element " << e;
            EXPECT_EQ(got.values[e].toBytes(), sent.values[e].toBytes()) << "element " << e;
        }
    }
    // The rows also carry each array as text, with nulls spelled NULL: the integer array 1, null,
    // -5 reads {1,NULL,-5}.
    EXPECT_EQ(result->columns[0], (WireColumn{u"ia"_s, WireType::String}));
    EXPECT_EQ(result->rows[0][0].toString(), u"{1,NULL,-5}"_s) << "rows carry an array's text";
}

// test.add_items inserts three names in one array bind and answers their ids in an Integer array
// output named ids. Consecutive ids are expected to differ by one, and the third id must name the
// row holding last, so the outputs keep the order of the input elements.
TEST_F(Statements, AnArrayBatchAnswersTheNewIds)
{
    const QString last = unique(u"batch"_s);
    const std::optional<WireResponse> result = m_client->execute(
        u"test.add_items"_s, {array(u"names"_s, WireType::String,
                                    {WireValue::string(unique(u"batch"_s)), WireValue::string(unique(u"batch"_s)),
                                     WireValue::string(last)})});
    ASSERT_TRUE(isResult(result));
    ASSERT_EQ(result->outputs.size(), 1);
    const WireBind &ids = result->outputs[0];
    EXPECT_EQ(ids.name, u"ids"_s);
    EXPECT_EQ(ids.type, WireType::Integer);
    ASSERT_EQ(ids.values.size(), 3);
    EXPECT_EQ(ids.values[1].toInteger(), ids.values[0].toInteger() + 1);
    // The commit makes the new rows visible to valueOf.
    EXPECT_EQ(describe(m_client->sessionCommand(u"[SESSION_COMMIT]"_s)), u"OK"_s);
    EXPECT_EQ(valueOf(u"select name from items where id = %1"_s.arg(ids.values[2].toInteger())), last);

    // A single-row insert answers a scalar output instead of an array. Its id must be above the
    // batch's last id, and it must report one affected row.
    const std::optional<WireResponse> single = m_client->execute(
        u"test.add_item"_s, {scalar(u"name"_s, WireValue::string(u"single"_s)), scalar(u"qty"_s, WireValue::integer(3))});
    ASSERT_TRUE(isResult(single));
    ASSERT_EQ(single->outputs.size(), 1);
    EXPECT_EQ(single->outputs[0].isArray, false);
    EXPECT_GT(single->outputs[0].values.value(0).toInteger(), ids.values[2].toInteger());
    EXPECT_EQ(single->rowsAffected, 1);
}

// With a prefetch of 100 over 250 rows, execute returns rows 1..100 and a cursor handle. The first
// fetch returns 101..200, and the second returns the remaining 50 with endOfRows set. After that
// the cursor is gone, so a fourth fetch is answered with invalid cursor. Column 0 holds the number
// and column 1 the text "row n".
TEST_F(Statements, RowsBeyondThePrefetchComeThroughTheCursor)
{
    const std::optional<WireResponse> first =
        m_client->execute(u"test.series"_s, {scalar(u"count"_s, WireValue::integer(250))}, 100);
    ASSERT_TRUE(isResult(first));
    ASSERT_EQ(first->rows.size(), 100);
    EXPECT_FALSE(first->endOfRows);
    EXPECT_GT(first->handle, 0);
    EXPECT_EQ(first->rows[99][1].toString(), u"row 100"_s);

    const std::optional<WireResponse> second = m_client->fetch(first->handle, 100);
    ASSERT_TRUE(second && second->kind == WireResponse::Kind::Rows) << describe(second).toStdString();
    EXPECT_EQ(second->rows.front()[0].toInteger(), 101);
    EXPECT_FALSE(second->endOfRows);
    const std::optional<WireResponse> last = m_client->fetch(first->handle, 100);
    ASSERT_TRUE(last && last->kind == WireResponse::Kind::Rows);
    EXPECT_EQ(last->rows.size(), 50);
    EXPECT_TRUE(last->endOfRows);
    EXPECT_EQ(last->rows.back()[0].toInteger(), 250);
    EXPECT_EQ(describe(m_client->fetch(first->handle, 100)), u"error: ORA-01001: invalid cursor"_s);

    // A cursor closed before its rows run out (5 rows, prefetch 2) is just as invalid for later
    // fetches.
    const std::optional<WireResponse> closedEarly =
        m_client->execute(u"test.series"_s, {scalar(u"count"_s, WireValue::integer(5))}, 2);
    ASSERT_TRUE(isResult(closedEarly));
    EXPECT_EQ(describe(m_client->closeCursor(closedEarly->handle)), u"ok"_s);
    EXPECT_EQ(describe(m_client->fetch(closedEarly->handle, 2)), u"error: ORA-01001: invalid cursor"_s);

    // When the default prefetch of 100 covers all 3 rows, no cursor is kept: the handle is 0 and
    // endOfRows is set.
    const std::optional<WireResponse> all = m_client->execute(u"test.series"_s, {scalar(u"count"_s, WireValue::integer(3))});
    ASSERT_TRUE(isResult(all));
    EXPECT_TRUE(all->endOfRows);
    EXPECT_EQ(all->handle, 0);
}

// Builds a 120000-byte blob in three writes of 40000 bytes, each appended after the last, and
// reads it back. It then binds the blob into test.put_doc, frees it, and reads the stored copy
// through the handle that test.doc answers.
TEST_F(Statements, LargeObjectsWrittenInPiecesComeBackByteExact)
{
    const QByteArray content = randomBytes(120'000);
    const std::optional<WireResponse> created = m_client->lobCreate(WireType::Blob);
    ASSERT_TRUE(created && created->kind == WireResponse::Kind::Lob) << describe(created).toStdString();
    for (qsizetype at = 0; at < content.size(); at += 40'000)
        ASSERT_EQ(describe(m_client->lobWrite(created->handle, content.mid(at, 40'000))), u"ok"_s);
    EXPECT_EQ(readWholeLob(*m_client, created->handle, content.size(), 50'000), content);
    // Reading past the end answers empty Data, not an error.
    const std::optional<WireResponse> pastTheEnd = m_client->lobRead(created->handle, content.size() + 10, 100);
    ASSERT_TRUE(pastTheEnd && pastTheEnd->kind == WireResponse::Kind::Data);
    EXPECT_TRUE(pastTheEnd->data.isEmpty());

    // A lob bind carries the handle and the byte size instead of the bytes themselves.
    const WireValue handle = WireValue::lob(WireType::Blob, created->handle, content.size());
    ASSERT_TRUE(isResult(m_client->execute(u"test.put_doc"_s, {scalar(u"id"_s, WireValue::integer(1)), scalar(u"data"_s, handle)})));
    EXPECT_EQ(describe(m_client->lobFree(created->handle)), u"ok"_s);
    // Once freed, the handle is refused, although test.put_doc already stored its contents.
    EXPECT_EQ(describe(m_client->lobRead(created->handle, 0, 10)), u"error: ORA-22922: nonexistent LOB value"_s);

    const std::optional<WireResponse> stored = m_client->execute(u"test.doc"_s, {scalar(u"id"_s, WireValue::integer(1))});
    ASSERT_TRUE(isResult(stored));
    const WireValue &data = stored->rows.at(0).at(0);
    ASSERT_TRUE(data.isLobHandle()) << "a bytea over 32 KiB is read by handle";
    EXPECT_EQ(data.lobSize(), content.size());
    EXPECT_EQ(readWholeLob(*m_client, data.handle(), data.lobSize(), 30'000), content);

    // Text written in pieces that split a character binds as a whole.
    const QByteArray text = QString(3000, u'课').toUtf8();
    const std::optional<WireResponse> clob = m_client->lobCreate(WireType::Clob);
    ASSERT_TRUE(clob && clob->kind == WireResponse::Kind::Lob);
    // Each of the 3000 characters takes three UTF-8 bytes, 9000 bytes in all. Cutting at 1001 =
    // 333 * 3 + 2 splits a character across the two writes, so the pieces must be joined before
    // the text is read as characters.
    m_client->lobWrite(clob->handle, text.left(1001));
    m_client->lobWrite(clob->handle, text.mid(1001));
    const std::optional<WireResponse> echoed = m_client->execute(
        u"test.two_binds"_s, {scalar(u"a"_s, WireValue::lob(WireType::Clob, clob->handle, text.size())),
                              scalar(u"b"_s, WireValue::integer(0))});
    ASSERT_TRUE(isResult(echoed));
    EXPECT_EQ(echoed->rows[0][0].toString(), QString(3000, u'课'));
}

// Stores 32768 and 32769 random bytes under ids 2 and 3. The first comes back inline as bytes. The
// second, one byte over the limit, comes back as a lob handle and is read in pieces of up to 1
// MiB.
TEST_F(Statements, ByteaUpTo32KiBTravelsInline)
{
    struct Case
    {
        qint64 id;
        qsizetype size;
        bool byHandle;
    };
    for (const Case c : {Case{2, 32 * 1024, false}, Case{3, 32 * 1024 + 1, true}}) {
        SCOPED_TRACE(c.size);
        const QByteArray content = randomBytes(c.size);
        ASSERT_TRUE(isResult(m_client->execute(
            u"test.put_doc"_s, {scalar(u"id"_s, WireValue::integer(c.id)), scalar(u"data"_s, WireValue::blob(content))})));
        const std::optional<WireResponse> stored = m_client->execute(u"test.doc"_s, {scalar(u"id"_s, WireValue::integer(c.id))});
        ASSERT_TRUE(isResult(stored));
        const WireValue &data = stored->rows.at(0).at(0);
        EXPECT_EQ(data.isLobHandle(), c.byHandle);
        EXPECT_EQ(c.byHandle ? readWholeLob(*m_client, data.handle(), data.lobSize(), 1 << 20) : data.toBytes(), content);
    }
}

// Inserts unique-one first, so that the identical insert among the cases hits the unique
// constraint. Every case runs on the same client, so each case after a failure also shows that the
// session still works.
TEST_F(Statements, FailuresAnswerOracleFormTextsAndTheSessionGoesOn)
{
    ASSERT_TRUE(isResult(m_client->execute(u"test.add_item"_s, {scalar(u"name"_s, WireValue::string(u"unique-one"_s)),
                                                                 scalar(u"qty"_s, WireValue::integer(0))})));
    struct Case
    {
        const char *what;
        QString key;
        QList<WireBind> binds;
        QString answer;
    };
    // middleware.logon is refused as not in the catalogue, like any unknown key. test.raise passes
    // a message already in ORA-nnnnn form through unchanged and wraps any other as ORA-20999. A
    // bind declared Date that carries a string, and a string with a NUL character, are refused
    // with texts that name the bind.
    const Case cases[] = {
        {"unknown key", u"test.nothing"_s, {}, u"error: ORA-20901: 语句不在目录中：test.nothing"_s},
        {"the logon check", u"middleware.logon"_s,
         {scalar(u"username"_s, WireValue::string(TestServer::kUser)), scalar(u"password"_s, WireValue::string(u"x"_s))},
         u"error: ORA-20901: 语句不在目录中：middleware.logon"_s},
        {"missing bind", u"test.two_binds"_s, {scalar(u"a"_s, WireValue::integer(1))},
         u"error: ORA-01008: not all variables bound"_s},
        {"unique violation", u"test.add_item"_s,
         {scalar(u"name"_s, WireValue::string(u"unique-one"_s)), scalar(u"qty"_s, WireValue::integer(0))},
         u"error: ORA-00001: unique constraint violated"_s},
        {"application error", u"test.raise"_s, {scalar(u"message"_s, WireValue::string(u"ORA-20017: 班级已结束"_s))},
         u"error: ORA-20017: 班级已结束"_s},
        {"other database error", u"test.raise"_s, {scalar(u"message"_s, WireValue::string(u"plain failure"_s))},
         u"error: ORA-20999: plain failure"_s},
        {"a value of the wrong type", u"test.two_binds"_s,
         {scalar(u"a"_s, WireValue::integer(1)), {u"b"_s, WireType::Date, WireBind::Direction::In, false, {WireValue::string(u"x"_s)}}},
         u"error: ORA-06502: PL/SQL: numeric or value error: bind b: value of another type"_s},
        {"a NUL character", u"test.two_binds"_s,
         {scalar(u"a"_s, WireValue::string(u"a\u0000b"_s)), scalar(u"b"_s, WireValue::integer(1))},
         u"error: ORA-20999: invalid byte sequence for encoding \"UTF8\": 0x00 (bind a)"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(describe(m_client->execute(c.key, c.binds)), c.answer);
    }
    // Binds are found whatever their case; binds the statement does not use are ignored.
    EXPECT_TRUE(isResult(m_client->execute(u"test.two_binds"_s, {scalar(u"A"_s, WireValue::integer(1)),
                                                                  scalar(u"b"_s, WireValue::integer(2)),
                                                                  scalar(u"unused"_s, WireValue::integer(3))})));
}
