/*
 * Checks transaction behaviour across sessions. Each test logs on its own clients, commits a fresh
 * item through addItem, and then changes, locks or reads it through the helpers. It compares what
 * a session sees, what the session commands answer, and what valueOf reads from the database
 * outside any test session. Pairs of sessions show that one session holding a lock or running a
 * slow statement does not block the other. Where the server finishes work after the client has
 * left, the test polls until the expected state appears or the timeout passes.
 */
#include "server/server_test.h"

#include <QDeadlineTimer>
#include <QThread>

using namespace Qt::Literals::StringLiterals;

namespace {

// Pause between retries while waiting for the server to roll back a cut session.
constexpr int kPollMs = 50;

// A committed item of the test's own; its id.
qint64 addItem(TestSession &session, const QString &name)
{
    // Inserts and then commits, so the row exists for every session before the test changes it.
    // The id is the first value of the first output, or 0 when the insert gave no output. The
    // helper uses EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
    // value.
    const std::optional<WireResponse> added = session.execute(
        u"test.add_item"_s, {scalar(u"name"_s, WireValue::string(name)), scalar(u"qty"_s, WireValue::integer(0))});
    EXPECT_TRUE(isResult(added));
    EXPECT_EQ(describe(session.sessionCommand(u"[SESSION_COMMIT]"_s)), u"OK"_s);
    return added && !added->outputs.isEmpty() ? added->outputs[0].values.value(0).toInteger() : 0;
}

std::optional<WireResponse> setQuantity(TestSession &session, qint64 id, qint64 quantity)
{
    return session.execute(u"test.set_qty"_s,
                           {scalar(u"id"_s, WireValue::integer(id)), scalar(u"qty"_s, WireValue::integer(quantity))});
}

std::optional<WireResponse> lockItem(TestSession &session, qint64 id)
{
    return session.execute(u"test.lock_item"_s, {scalar(u"id"_s, WireValue::integer(id))});
}

// Reads the item as this session sees it, including its own uncommitted changes; column 2 is the
// quantity, and -1 is returned when there is no result or no row.
qint64 quantitySeenBy(TestSession &session, qint64 id)
{
    const std::optional<WireResponse> item = session.execute(u"test.item"_s, {scalar(u"id"_s, WireValue::integer(id))});
    return item && item->kind == WireResponse::Kind::Result && !item->rows.isEmpty() ? item->rows[0][2].toInteger() : -1;
}

} // namespace

class Transactions : public ServerTest
{
};

// holder locks the row, which opens a transaction. other is refused at once with ORA-00054 rather
// than waiting, can still read the item, and gets the lock once holder rolls back.
TEST_F(Transactions, ARowLockedByAnotherSessionIsResourceBusy)
{
    std::unique_ptr<FrameTestClient> holder = loggedOn();
    std::unique_ptr<FrameTestClient> other = loggedOn();
    const qint64 id = addItem(*holder, unique(u"locked-row"_s));

    ASSERT_TRUE(isResult(lockItem(*holder, id)));
    EXPECT_EQ(describe(holder->sessionCommand(u"[SESSION_IS_INTRANS]"_s)), u"1"_s) << "a row lock is a change";
    EXPECT_EQ(describe(lockItem(*other, id)),
              u"error: ORA-00054: resource busy and acquire with NOWAIT specified or timeout expired"_s);
    EXPECT_EQ(quantitySeenBy(*other, id), 0) << "the refused session goes on";

    EXPECT_EQ(describe(holder->sessionCommand(u"[SESSION_ROLLBACK]"_s)), u"OK"_s);
    EXPECT_TRUE(isResult(lockItem(*other, id)));
}

// The duplicate insert fails, but the earlier quantity change in the same transaction survives and
// commits. valueOf reads 0 before the commit and 5 after, and only one row has the name.
TEST_F(Transactions, AFailingStatementUndoesOnlyItself)
{
    std::unique_ptr<FrameTestClient> client = loggedOn();
    const QString name = unique(u"undo-only-itself"_s);
    const qint64 id = addItem(*client, name);

    // addItem has already committed, so no transaction is open here.
    EXPECT_EQ(describe(client->sessionCommand(u"[SESSION_IS_INTRANS]"_s)), u"0"_s);
    ASSERT_TRUE(isResult(setQuantity(*client, id, 5)));
    EXPECT_EQ(describe(client->execute(u"test.add_item"_s, {scalar(u"name"_s, WireValue::string(name)),
                                                             scalar(u"qty"_s, WireValue::integer(1))})),
              u"error: ORA-00001: unique constraint violated"_s);
    EXPECT_EQ(describe(client->sessionCommand(u"[SESSION_IS_INTRANS]"_s)), u"1"_s);
    EXPECT_EQ(valueOf(u"select qty from items where id = %1"_s.arg(id)), u"0"_s) << "nothing committed yet";
    EXPECT_EQ(describe(client->sessionCommand(u"[SESSION_COMMIT]"_s)), u"OK"_s);
    EXPECT_EQ(describe(client->sessionCommand(u"[SESSION_IS_INTRANS]"_s)), u"0"_s);

    EXPECT_EQ(valueOf(u"select qty from items where id = %1"_s.arg(id)), u"5"_s);
    EXPECT_EQ(valueOf(u"select count(*) from items where name = '%1'"_s.arg(name)), u"1"_s);
}

// Savepoint names match whatever their case: before_two is set, and rolling back to BEFORE_TWO
// undoes only the change to 2. An unknown name and a name containing quotes and semicolons are
// both refused without ending the transaction. The final rollback returns to the committed 0.
TEST_F(Transactions, SavepointsRollBackWhatFollowedThem)
{
    std::unique_ptr<FrameTestClient> client = loggedOn();
    const qint64 id = addItem(*client, unique(u"savepoints"_s));

    ASSERT_TRUE(isResult(setQuantity(*client, id, 1)));
    EXPECT_EQ(describe(client->sessionCommand(u"[SESSION_SAVEPOINT]"_s, u"[POINTNAME=before_two]"_s)), u"OK"_s);
    ASSERT_TRUE(isResult(setQuantity(*client, id, 2)));
    EXPECT_EQ(describe(client->sessionCommand(u"[SESSION_ROLLBACKTOSAVEPOINT]"_s, u"[POINTNAME=BEFORE_TWO]"_s)), u"OK"_s);
    EXPECT_EQ(quantitySeenBy(*client, id), 1);

    EXPECT_EQ(describe(client->sessionCommand(u"[SESSION_ROLLBACKTOSAVEPOINT]"_s, u"[POINTNAME=never_set]"_s)),
              u"error: ORA-01086: savepoint 'NEVER_SET' never established in this session or is invalid"_s);
    EXPECT_EQ(describe(client->sessionCommand(u"[SESSION_SAVEPOINT]"_s, u"[POINTNAME=x\"; commit; --]"_s)),
              u"error: ORA-20999: invalid savepoint name: x\"; commit; --"_s);
    EXPECT_EQ(quantitySeenBy(*client, id), 1) << "the transaction is still usable";

    EXPECT_EQ(describe(client->sessionCommand(u"[SESSION_ROLLBACK]"_s)), u"OK"_s);
    EXPECT_EQ(quantitySeenBy(*client, id), 0);
}

// cut drops the connection while its update and insert are uncommitted. Once the observer can lock
// the row, the cut session has been rolled back, so neither change may be found.
TEST_F(Transactions, ACutConnectionCommitsNothing)
{
    std::unique_ptr<FrameTestClient> cut = loggedOn();
    std::unique_ptr<FrameTestClient> observer = loggedOn();
    const qint64 id = addItem(*observer, unique(u"cut-connection"_s));

    ASSERT_TRUE(isResult(setQuantity(*cut, id, 9)));
    const QString added = unique(u"cut-new"_s);
    ASSERT_TRUE(isResult(cut->execute(u"test.add_item"_s, {scalar(u"name"_s, WireValue::string(added)),
                                                          scalar(u"qty"_s, WireValue::integer(1))})));
    cut->cut();

    // The row stays locked until the server has rolled the cut session back.
    const QDeadlineTimer deadline(TestSession::kTimeoutMs);
    // Polls because the rollback happens in the server some time after the cut; the checks below
    // run whether or not the deadline expired.
    while (!isResult(lockItem(*observer, id)) && !deadline.hasExpired())
        QThread::msleep(kPollMs);
    EXPECT_EQ(quantitySeenBy(*observer, id), 0);
    EXPECT_EQ(valueOf(u"select count(*) from items where name = '%1'"_s.arg(added)), u"0"_s);
    EXPECT_EQ(valueOf(u"select qty from items where id = %1"_s.arg(id)), u"0"_s);
}

// post sends a 4-second sleep without waiting for its answer. Meanwhile a second session logs on
// over plain tcp and runs a statement, and the sleeper must still have no answer when that
// finishes.
TEST_F(Transactions, AWaitingStatementDoesNotHoldUpOtherSessions)
{
    std::unique_ptr<FrameTestClient> sleeper = loggedOn();
    sleeper->post({.kind = WireRequest::Kind::Execute,
                   .text = u"test.sleep"_s,
                   .binds = {scalar(u"seconds"_s, WireValue::number(4))}});

    FrameTestClient other(port(u"tcp"_s));
    EXPECT_TRUE(describe(other.logOn(TestServer::kUser, TestServer::kPassword)).contains(u";VER:"_s));
    EXPECT_TRUE(isResult(other.execute(u"test.series"_s, {scalar(u"count"_s, WireValue::integer(1))})));
    EXPECT_FALSE(sleeper->hasAnswer()) << "the other session was answered while the statement waited";
    EXPECT_TRUE(isResult(sleeper->readAnswer())) << "the sleeping statement answers after the others";
}
