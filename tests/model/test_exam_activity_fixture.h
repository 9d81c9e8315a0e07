/*
 * Shared helpers for the activity and answer tests: a clock the test can set, a parser from
 * fixed-format text to OleDate, round trips of any record through SaveToIni and LoadFromIni on an
 * in-memory TBinaryIniFile, fillers that give an activity and its answers distinct values, and
 * field-by-field comparers. fillActivity calls fillAnswer once per answer and passes the activity
 * Id, so each answer's ActiveTestId matches its activity. expectSameActivity runs expectSameFields
 * and then expectSameAnswer on each pair in list order. The bytes returned by binary are meant to
 * be fed to loadBinary.
 */
#pragma once

#include "core/clock.h"
#include "core/ini_file.h"
#include "model/exam_activity.h"
#include "model/exam_answer.h"
#include "model/exam_answer_list.h"
#include "model/exam_class.h"
#include "storage/binary_ini_file.h"
#include "support/test_log.h"

#include <QBuffer>
#include <QDateTime>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace ActivityFixture {

// The program's clock, set by the test; installed for the lifetime of the object.
class TestClock final : public Clock
{
public:
    explicit TestClock(QDateTime at) : m_now(std::move(at)) {}
    QDateTime now() const override { return m_now; }
    void set(const QDateTime &at) { m_now = at; }

private:
    QDateTime m_now;
    // Declared after m_now, so it is constructed once the clock already holds its time; it is
    // handed this clock.
    TestLog m_log{{}, *this};
};

inline OleDate at(const QString &text)
{
    // Parses text in the form 2024-09-10 10:00:05; text in any other form gives an invalid
    // QDateTime, which is passed to OleDate::fromDateTime as it is.
    return OleDate::fromDateTime(QDateTime::fromString(text, u"yyyy-MM-dd hh:mm:ss"_s));
}

template <typename Record>
QByteArray binary(Record &record, const QString &section)
{
    // The buffer writes into its own QByteArray, which buffer.data() returns once SaveToIni has
    // finished.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    TBinaryIniFile ini(buffer);
    record.SaveToIni(ini, section);
    return buffer.data();
}

template <typename Record>
void loadBinary(Record &record, QByteArray bytes, const QString &section)
{
    // Reads from the passed copy of the bytes. The check at the end fails the test when
    // LoadFromIni leaves bytes unread, for example when a field is written but never loaded.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    TBinaryIniFile ini(buffer);
    record.LoadFromIni(ini, section);
    EXPECT_TRUE(buffer.atEnd()) << "every byte written is read back";
}

// An answer with every field set to a value of its own (whole seconds, so that the text
// ini file keeps them).
inline void fillAnswer(TQ8ExamAnswer &a, int n, int activityId)
{
    a.Id = 7000 + n;
    a.QuestionId = 300 + n;
    a.StudentId = 100101 + n;
    // Odd n gives a plain ASCII answer and even n a CJK one, so both kinds of text are tested. The
    // same parity sets IsRight and UDataModified in opposite ways.
    a.Answer = n % 2 ? u"AC"_s : u"答案：一二三"_s;
    // The seconds are n modulo 60, padded to two digits: n = 7 gives 10:00:07 and 10:05:07, so
    // answers 0 to 59 of a list each have their own times.
    a.FirstAnsTime = at(u"2024-09-10 10:00:%1"_s.arg(n % 60, 2, 10, QChar(u'0')));
    a.LastAnsTime = at(u"2024-09-10 10:05:%1"_s.arg(n % 60, 2, 10, QChar(u'0')));
    a.AnsCount = n % 3;
    a.IsRight = n % 2;
    a.Score = 2.5 + n;
    a.Memo = u"备注%1"_s.arg(n);
    a.Orgid = 100;
    a.CreateDate = at(u"2024-09-10 09:59:00"_s);
    a.ActiveTestId = activityId;
    a.Creator = 1001;
    a.DataLevel = DataLevel::Changed;
    a.UDataModified = n % 2 == 0;
}

inline void fillActivity(TQ8ExamActivity &act, int answers)
{
    act.Id = 4711;
    act.SheetID = 1;
    act.ClassID = 1;
    act.Caption = u"七年级(1)班 随堂互动"_s;
    act.TypeName = TQ8ExamActivity::kInteractiveType;
    act.Memo = u"{0B5D6C52-3C7E-4F63-9A43-1F0E3F7E9A11}[RUNOVERED]"_s;
    act.CurrentQuestion = 5;
    act.OrgId = 100;
    act.Creator = 1001;
    act.CreateDate = at(u"2024-09-10 09:58:30"_s);
    act.DataLevel = DataLevel::Stored;
    act.ExamStatus = 1;
    act.UDataModified = true;
    act.ExamClass().Id = 1;
    act.ExamClass().ClassName = u"七年级(1)班"_s;
    act.ExamClass().SchoolName = u"晨曦实验中学"_s;
    // Each answer takes its index as n, so the answers of one activity differ in Id (7000 + i),
    // QuestionId and StudentId.
    for (int i = 0; i < answers; ++i)
        fillAnswer(*act.Answers().Add(), i, act.Id);
}

inline void expectSameAnswer(const TQ8ExamAnswer &a, const TQ8ExamAnswer &b, bool withUploadFlag = true)
{
    EXPECT_EQ(a.Id, b.Id);
    EXPECT_EQ(a.QuestionId, b.QuestionId);
    EXPECT_EQ(a.StudentId, b.StudentId);
    EXPECT_EQ(a.Answer, b.Answer);
    EXPECT_EQ(a.FirstAnsTime, b.FirstAnsTime);
    EXPECT_EQ(a.LastAnsTime, b.LastAnsTime);
    EXPECT_EQ(a.AnsCount, b.AnsCount);
    EXPECT_EQ(a.IsRight, b.IsRight);
    EXPECT_DOUBLE_EQ(a.Score, b.Score);
    EXPECT_EQ(a.Memo, b.Memo);
    EXPECT_EQ(a.Orgid, b.Orgid);
    EXPECT_EQ(a.CreateDate, b.CreateDate);
    EXPECT_EQ(a.ActiveTestId, b.ActiveTestId);
    EXPECT_EQ(a.Creator, b.Creator);
    EXPECT_EQ(a.DataLevel, b.DataLevel);
    if (withUploadFlag) {
        EXPECT_EQ(a.UDataModified, b.UDataModified);
    }
}

inline void expectSameFields(const TQ8ExamActivity &a, const TQ8ExamActivity &b, bool withUploadFlag = true)
{
    EXPECT_EQ(a.Id, b.Id);
    EXPECT_EQ(a.SheetID, b.SheetID);
    EXPECT_EQ(a.ClassID, b.ClassID);
    EXPECT_EQ(a.Caption, b.Caption);
    EXPECT_EQ(a.TypeName, b.TypeName);
    EXPECT_EQ(a.Memo, b.Memo);
    EXPECT_EQ(a.CurrentQuestion, b.CurrentQuestion);
    EXPECT_EQ(a.OrgId, b.OrgId);
    EXPECT_EQ(a.Creator, b.Creator);
    EXPECT_EQ(a.CreateDate, b.CreateDate);
    EXPECT_EQ(a.DataLevel, b.DataLevel);
    EXPECT_EQ(a.ExamStatus, b.ExamStatus);
    if (withUploadFlag) {
        EXPECT_EQ(a.UDataModified, b.UDataModified);
    }
}

// withUploadFlag false for the database, which does not keep it.
inline void expectSameActivity(const TQ8ExamActivity &a, const TQ8ExamActivity &b, bool withUploadFlag = true)
{
    expectSameFields(a, b, withUploadFlag);
    EXPECT_EQ(a.ExamClass().Id, b.ExamClass().Id);
    EXPECT_EQ(a.ExamClass().ClassName, b.ExamClass().ClassName);
    // In a void helper, ASSERT returns early, before the loop can index past the shorter list.
    // Answers are matched by position, so their order must survive the round trip. SchoolName is
    // not compared.
    ASSERT_EQ(a.Answers().Count(), b.Answers().Count());
    for (int i = 0; i < a.Answers().Count(); ++i)
        expectSameAnswer(*a.Answers().Items(i), *b.Answers().Items(i), withUploadFlag);
}

} // namespace ActivityFixture
