/*
 * Unit tests of the rules the session applies to incoming readings and to its countdown. They
 * cover parsing the qid and qno tags off a reading, refusing readings when one question or every
 * question is open, and taking a question number from receiver data. They also cover scoring,
 * remote-control letters, receiver status replies, and the countdown text and colour per view and
 * run state. Each test feeds plain values and checks the returned value, with no session behind
 * it.
 */
#include "session/answer_rules.h"
#include "session/countdown_text.h"
#include "support/test_helpers.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// A question of 10 s, id 51, number 2 of 3, running for 3 s in an active window.
AcceptanceState running()
{
    return {.runState = RunState::Running,
            .elapsed = 3,
            .limit = 10,
            .hasQuestion = true,
            .questionId = 51,
            .questionQno = 2,
            .questionCount = 3};
}

} // namespace

TEST(ReadingTags, QidAndQnoAreCutOffTheFrontAndCommentsAreMarked)
{
    const struct
    {
        QString text;
        QString data;
        std::optional<QString> qid;
        std::optional<QString> qno;
        bool comment;
    } cases[] = {
        {u"AC"_s, u"AC"_s, std::nullopt, std::nullopt, false},
        {u"[qid=51][qno=2]B"_s, u"B"_s, u"51"_s, u"2"_s, false},
        {u"[qno=2]B"_s, u"B"_s, std::nullopt, u"2"_s, false},
        {u"x[qid=7]D"_s, u"D"_s, u"7"_s, std::nullopt, false}, // everything up to the bracket goes
        {u"[qid=7"_s, QString(), u"7"_s, std::nullopt, false}, // no closing bracket: the rest is the value
        {u"[qid=9][comment]好"_s, u"[comment]好"_s, u"9"_s, std::nullopt, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // qid and qno tags are taken off the front together with anything before the first
        // bracket. An unclosed tag takes the rest as its value and leaves no data, and a [comment]
        // tag stays in the data but sets comment.
        const ReadingTags tags = ReadingTags::parse(c.text);
        EXPECT_EQ(tags.data, c.data);
        EXPECT_EQ(tags.qid, c.qid);
        EXPECT_EQ(tags.qno, c.qno);
        EXPECT_EQ(tags.comment, c.comment);
    }
}

TEST(AcceptanceRules, OneQuestionOnScreen)
{
    const struct
    {
        const char *name;
        void (*change)(AcceptanceState &, ReadingTags &);
        bool refused;
    } cases[] = {
        {"an answer while running", [](AcceptanceState &, ReadingTags &) {}, false},
        {"read-only", [](AcceptanceState &s, ReadingTags &) { s.readOnly = true; }, true},
        {"first second of a limited question", [](AcceptanceState &s, ReadingTags &) { s.elapsed = 0; }, true},
        {"first second without a limit",
         [](AcceptanceState &s, ReadingTags &) {
             // The first-second refusal applies only to a limited question.
             s.elapsed = 0;
             s.limit = SessionLimits::kNoLimit;
         },
         false},
        {"at the limit, time-out action 0", [](AcceptanceState &s, ReadingTags &) { s.elapsed = 10; }, true},
        {"at the limit, time-out action 2",
         [](AcceptanceState &s, ReadingTags &) {
             // Time-out actions 0 and 2 refuse once elapsed reaches the limit; action 1 keeps
             // accepting, even at 30 s of 10.
             s.elapsed = 12;
             s.timeoutAction = 2;
         },
         true},
        {"late, time-out action 1",
         [](AcceptanceState &s, ReadingTags &) {
             s.elapsed = 30;
             s.timeoutAction = 1;
         },
         false},
        {"answer shown", [](AcceptanceState &s, ReadingTags &) { s.answerShown = true; }, true},
        {"stopped", [](AcceptanceState &s, ReadingTags &) { s.runState = RunState::Stopped; }, true},
        {"paused with a limit", [](AcceptanceState &s, ReadingTags &) { s.runState = RunState::Paused; }, false},
        {"paused without a limit",
         [](AcceptanceState &s, ReadingTags &) {
             // A pause keeps answers open only for a limited question; without a limit it refuses.
             s.runState = RunState::Paused;
             s.limit = SessionLimits::kNoLimit;
         },
         true},
        {"content only", [](AcceptanceState &s, ReadingTags &) { s.contentOnly = true; }, true},
        {"empty data with a limit", [](AcceptanceState &, ReadingTags &t) { t.data.clear(); }, true},
        {"H with a limit", [](AcceptanceState &, ReadingTags &t) { t.data = u"H"_s; }, true},
        {"H without a limit",
         [](AcceptanceState &s, ReadingTags &t) {
             // H is refused while a limit runs but accepted as an answer without one.
             s.limit = SessionLimits::kNoLimit;
             t.data = u"H"_s;
         },
         false},
        {"finished activity", [](AcceptanceState &s, ReadingTags &) { s.finished = true; }, true},
        {"inactive window", [](AcceptanceState &s, ReadingTags &) { s.windowActive = false; }, true},
        {"inactive window in comment mode",
         [](AcceptanceState &s, ReadingTags &) {
             // An inactive window refuses readings unless comment mode is on.
             s.windowActive = false;
             s.commentMode = true;
         },
         false},
        {"qno of this question", [](AcceptanceState &, ReadingTags &t) { t.qno = u"2"_s; }, false},
        {"qno of another question", [](AcceptanceState &, ReadingTags &t) { t.qno = u"3"_s; }, true},
        {"qno outside the sheet", [](AcceptanceState &, ReadingTags &t) { t.qno = u"4"_s; }, true},
        {"qno not a number", [](AcceptanceState &, ReadingTags &t) { t.qno = u"x"_s; }, true},
        {"qid of this question", [](AcceptanceState &, ReadingTags &t) { t.qid = u"51"_s; }, false},
        {"qid of another question", [](AcceptanceState &, ReadingTags &t) { t.qid = u"52"_s; }, true},
        {"qid without a current question",
         [](AcceptanceState &s, ReadingTags &t) {
             // qno must be a number equal to the current one: 3 is refused although it is on the
             // sheet, and 4 lies past the 3 questions. qid must equal the current Id and needs a
             // current question.
             s.hasQuestion = false;
             t.qid = u"51"_s;
         },
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        AcceptanceState state = running();
        ReadingTags tags;
        tags.data = u"A"_s;
        // The tags start with data A and no qid or qno, so each case tests only its own change.
        c.change(state, tags);
        EXPECT_EQ(RefusedSingle(state, tags), c.refused);
    }
}

TEST(AcceptanceRules, EveryQuestionOpen)
{
    AcceptanceState state = running();
    state.elapsed = 0; // no first-second rule when every question is open
    // With every question open, H and empty data are refused, a pause still accepts and a stop
    // refuses.
    EXPECT_FALSE(RefusedBatch(state, u"A"_s));
    EXPECT_TRUE(RefusedBatch(state, u"H"_s));
    EXPECT_TRUE(RefusedBatch(state, QString()));
    state.runState = RunState::Paused;
    EXPECT_FALSE(RefusedBatch(state, u"A"_s));
    state.runState = RunState::Stopped;
    EXPECT_TRUE(RefusedBatch(state, u"A"_s));
    state = running();
    state.windowActive = false;
    state.commentMode = true;
    EXPECT_TRUE(RefusedBatch(state, u"A"_s)) << "comment mode does not help here";
}

TEST(ReceiverQuestionNumber, TheNumberBeforeTheColonBecomesTheQno)
{
    ReadingTags tags;
    tags.data = u"12:AC"_s;
    // The number before the colon moves to qno and the rest stays as data, even when empty; a text
    // whose part before the colon is not a number gets no qno.
    TakeReceiverQuestionNumber(tags);
    EXPECT_EQ(tags.qno, u"12"_s);
    EXPECT_EQ(tags.data, u"AC"_s);
    tags = {};
    tags.data = u"7:"_s;
    TakeReceiverQuestionNumber(tags);
    EXPECT_EQ(tags.qno, u"7"_s);
    EXPECT_TRUE(tags.data.isEmpty());
    tags = {};
    tags.data = u"http://x"_s;
    TakeReceiverQuestionNumber(tags);
    EXPECT_FALSE(tags.qno.has_value());
}

TEST(Scoring, TheKeyMatchesExactlyExceptBlanksAtTheEnds)
{
    const struct
    {
        QString answer;
        QString key;
        bool right;
    } cases[] = {
        {u" AC "_s, u"AC"_s, true}, {u"AC"_s, u" AC"_s, true},  {u"CA"_s, u"AC"_s, false},
        {u"ac"_s, u"AC"_s, false},  {u"A C"_s, u"AC"_s, false}, {QString(), QString(), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer.toStdString() + " / " + c.key.toStdString());
        // Only blanks at the ends are ignored: letter order, case and inner spaces all matter, and
        // two empty texts match.
        EXPECT_EQ(IsRightAnswer(c.answer, c.key), c.right);
    }
    // A non-zero first argument is returned as it is; 0 falls back to the second, here 10.
    EXPECT_EQ(ScoreOfRightAnswer(4, 10), 4);
    EXPECT_EQ(ScoreOfRightAnswer(0, 10), 10);
}

TEST(RemoteKeys, EachLetterIsOneAction)
{
    const std::pair<QString, std::optional<RemoteKey>> cases[] = {
        {u"A"_s, RemoteKey::Up},   {u"B"_s, RemoteKey::Previous}, {u"C"_s, RemoteKey::Down},  {u"D"_s, RemoteKey::Next},
        {u"E"_s, RemoteKey::Menu}, {u"F"_s, RemoteKey::LockPods}, {u"G"_s, RemoteKey::Enter}, {u"H"_s, RemoteKey::Stop},
        {u"AB"_s, std::nullopt},   {QString(), std::nullopt},
    };
    // Each single letter A to H names one key; two letters or no text give none.
    for (const auto &[data, key] : cases) {
        SCOPED_TRACE(data.toStdString());
        EXPECT_EQ(RemoteKeyOf(data), key);
    }
}

TEST(ReceiverStatusReplies, OnlyFiveBytesStartingB1B2Count)
{
    const auto latin1 = [](const char *hex) { return QString::fromLatin1(QByteArray::fromHex(hex)); };
    // The reply is read as Latin-1 bytes: b1 b2 then ff means a duplicate receiver and a1 means it
    // was cleared. Bytes after the fifth do not matter, while four bytes, another second byte or
    // another third byte give None.
    EXPECT_EQ(ReceiverStatusOf(latin1("b1b2ff0000")), ReceiverStatus::DuplicateReceiver);
    EXPECT_EQ(ReceiverStatusOf(latin1("b1b2a10000000000")), ReceiverStatus::DuplicateCleared);
    EXPECT_EQ(ReceiverStatusOf(latin1("b1b2ff00")), ReceiverStatus::None);
    EXPECT_EQ(ReceiverStatusOf(latin1("b1b3ff0000")), ReceiverStatus::None);
    EXPECT_EQ(ReceiverStatusOf(latin1("b1b2100000")), ReceiverStatus::None);
}

TEST(Countdown, TextsByViewStateAndTime)
{
    using V = SessionView;
    using S = RunState;
    // Each input lists the view, the run state, the elapsed and limit seconds, then optional flags
    // for read-only and answer shown, and last a value that picks the label of a question without
    // a limit.
    constexpr int kNone = SessionLimits::kNoLimit;
    const struct
    {
        CountdownInput input;
        QString text;
        bool red;
    } cases[] = {
        {{V::Question, S::Running, 3, 20}, u"剩余17秒"_s, false},
        {{V::Question, S::Running, 15, 20}, u"剩余5秒"_s, true},
        {{V::Question, S::Running, 20, 20}, u"计时结束"_s, true},
        {{V::Question, S::Paused, 0, 90}, u"剩余01:30(暂停)"_s, false},
        {{V::Question, S::Stopped, 4, 20}, u"16秒(停止)"_s, false},
        {{V::Question, S::Stopped, 4, 20, true}, u"(只读)"_s, false},
        {{V::Question, S::Running, 4, 20, false, true}, u"显示答案"_s, true},
        {{V::Question, S::Running, 0, kNone, false, false, 4}, u"问答题"_s, false},
        {{V::Question, S::Paused, 0, kNone, false, false, 5}, u"填空题(暂停)"_s, false},
        {{V::Question, S::Paused, 0, kNone, false, false, 11}, u"视频题"_s, false},
        {{V::Question, S::Running, 0, kNone, false, false, 9}, u"请按OK键抢答"_s, false},
        {{V::Question, S::Paused, 0, kNone, false, false, 9}, u"抢答题(暂停)"_s, false},
        {{V::TestOverview, S::Running, 0, 3725}, u"01:02:05"_s, false},
        {{V::TestOverview, S::Running, 500, 600}, u"01:40"_s, true},
        {{V::TestOverview, S::Paused, 100, 600}, u"08:20(暂停)"_s, false},
        {{V::TestOverview, S::Running, 600, 600}, u"计时结束"_s, true},
        {{V::RollCall, S::Stopped, 0, kNone}, u"点名"_s, false},
    };
    // For a running question, 17 s left reads 剩余17秒 in plain colour and 5 s left turns red;
    // reaching the limit gives 计时结束 in red. 90 s left shows as 01:30, and the test overview uses
    // three fields for 3725 s (01:02:05) and two for 500 s (08:20). A pause appends (暂停) except
    // for 视频题, and a stop shows the seconds left with (停止).
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const CountdownText text = CountdownTextOf(c.input);
        EXPECT_EQ(text.text, c.text);
        EXPECT_EQ(text.red, c.red);
    }
}
