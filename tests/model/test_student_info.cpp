/*
 * Tests the student record and the roster built from it. One test checks the exact binary field
 * order. Others cover loading older file versions under a FileFormatVersion scope, and Assign and
 * Clear leaving UserName alone. The record also grades a device key test from the presses it
 * records. The roster tests cover pod numbering, the answer distribution and the device test
 * summary text. ContainerBytes builds the expected bytes field by field.
 */
#include "core/gbk.h"
#include "model/file_format_version.h"
#include "model/student_info.h"
#include "model/student_info_list.h"
#include "storage/binary_ini_file.h"
#include "container_bytes.h"

#include <QBuffer>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

QByteArray saved(TQ8CStudentInfo &student)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    TBinaryIniFile ini(buffer);
    student.SaveToIni(ini, u"S"_s);
    return buffer.data();
}

void load(TQ8CStudentInfo &student, QByteArray bytes, int version = FileFormatVersion::kCurrent)
{
    // The scope sets the file version that LoadFromIni reads with, only for this call.
    FileFormatVersion::Scope scope(version);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    TBinaryIniFile ini(buffer);
    student.LoadFromIni(ini, u"S"_s);
}

} // namespace

TEST(StudentInfo, BinaryBytesAreTheKeysInOrderAndRoundTrip)
{
    TQ8CStudentInfo student;
    student.Id = 100107;
    student.Rid = 1;
    student.Name = u"张三"_s;
    student.Memo = u"m"_s;
    student.Answer = u"AB"_s;
    student.PodNo = -1;
    student.PodStatus = TQ8CStudentInfo::kNotPaired;
    student.SeatNo = 7;
    student.StudentNo = u"S07"_s;
    student.StudentPwd = u"pw"_s;
    student.UserName = u"zs"_s;
    student.CreateDate = OleDate{45000.5};
    student.Status = 2;
    student.PodChanged = true;

    // Fields are written in this order: id, rid, name, memo, answer, pod number, pod status as
    // text, seat, student number, password, user name, date, status and the PodChanged flag.
    // kNotPaired is written as "未配对".
    const QByteArray expected = ContainerBytes()
                                    .i32(100107).i32(1).str(u"张三"_s).str(u"m"_s).str(u"AB"_s).i32(-1)
                                    .str(u"未配对"_s).i32(7).str(u"S07"_s).str(u"pw"_s).str(u"zs"_s)
                                    .f64(45000.5).i32(2).flag(true)
                                    .data;
    // Compared as spaced hex so a failure shows which byte differs.
    ASSERT_EQ(saved(student).toHex(' '), expected.toHex(' '));

    TQ8CStudentInfo loaded;
    load(loaded, expected);
    EXPECT_EQ(saved(loaded), expected);
}

TEST(StudentInfo, OlderFilesLackStudentNoAndUserName)
{
    struct Case
    {
        int version;
        int seat;
        QString studentNo;
    };
    // Version 20 has no student number, password or user name. The student number is made from a
    // fixed prefix and the seat padded to two digits: seat 7 gives "...07", seat 123 gives
    // "...123". UserName keeps its value from before the load.
    for (const Case &c : {Case{20, 7, u"2099000007"_s}, Case{20, 123, u"20990000123"_s}}) {
        const QByteArray v20 = ContainerBytes()
                                   .i32(5).i32(1).str(u"李四"_s).str({}).str({}).i32(0).str({}).i32(c.seat)
                                   .f64(1.0).i32(1).flag(false)
                                   .data;
        TQ8CStudentInfo student;
        student.UserName = u"kept"_s;
        load(student, v20, c.version);
        EXPECT_EQ(student.StudentNo, c.studentNo);
        EXPECT_EQ(student.UserName, u"kept"_s);
        EXPECT_EQ(student.Status, 1);
    }
    // Version 24 has the student number and password, not the user name.
    const QByteArray v24 = ContainerBytes()
                               .i32(5).i32(1).str(u"李四"_s).str({}).str({}).i32(3).str({}).i32(4)
                               .str(u"N4"_s).str(u"p"_s).f64(2.0).i32(0).flag(true)
                               .data;
    TQ8CStudentInfo student;
    load(student, v24, 24);
    EXPECT_EQ(student.StudentNo, u"N4"_s);
    EXPECT_EQ(student.StudentPwd, u"p"_s);
    EXPECT_TRUE(student.PodChanged);
    EXPECT_EQ(student.CreateDate, OleDate{2.0});
}

// Assign copies the other fields but not UserName. Assigning null clears them and still keeps
// UserName.
TEST(StudentInfo, ClearAndAssignLeaveTheUserName)
{
    TQ8CStudentInfo source;
    source.Name = u"a"_s;
    source.UserName = u"source"_s;
    TQ8CStudentInfo target;
    target.UserName = u"target"_s;
    target.Assign(&source);
    EXPECT_EQ(target.Name, u"a"_s);
    EXPECT_EQ(target.UserName, u"target"_s);
    target.Assign(nullptr);
    EXPECT_TRUE(target.Name.isEmpty());
    EXPECT_EQ(target.UserName, u"target"_s);
}

TEST(StudentInfo, DeviceTestGrades)
{
    struct Case
    {
        QStringList keys;
        int delayEach;
        int id;
        int result;
    };
    const QStringList all = {u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s, u"F"_s, u"Re"_s};
    const QStringList teacher = {u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s, u"Ok"_s, u"Re"_s};
    // All seven keys score 10 with a delay of 1 and 9 with a delay of 2, and the first six keys
    // alone with no delay score 6. The teacher's keys, with Ok in place of F, score 10 only under
    // kTeacherId and 7 for a student. No presses score 0.
    for (const Case &c : {Case{all, 1, 5, 10}, Case{all, 2, 5, 9}, Case{all.mid(0, 6), 0, 5, 6},
                          Case{teacher, 1, TQ8CStudentInfo::kTeacherId, 10}, Case{teacher, 1, 5, 7},
                          Case{{}, 0, 5, 0}}) {
        TQ8CStudentInfo student;
        student.Id = c.id;
        for (const QString &key : c.keys)
            student.AddTestPress(key, c.delayEach);
        EXPECT_EQ(student.TestResult, c.result) << c.keys.join(u',').toStdString() << " delay " << c.delayEach;
    }
    TQ8CStudentInfo student;
    student.AddTestPress(u"A"_s, 1);
    // A repeated key is listed once in TestKeys but counted twice in TestKeyCount.
    student.AddTestPress(u"A"_s, 1);
    EXPECT_EQ(student.TestKeys, u"A"_s);
    EXPECT_EQ(student.TestKeyCount, 2);
    student.ResetTest();
    EXPECT_EQ(student.TestResult, 0);
    EXPECT_TRUE(student.TestKeys.isEmpty());
}

TEST(StudentInfoList, AssignPodNumbersSeatsFirstThenAfterTheHighest)
{
    TQ8CStudentInfoList roster;
    for (int seat : {3, 3, 0})
        roster.Add()->SeatNo = seat;
    TQ8CStudentInfo *paired = roster.Add();
    paired->PodNo = 2;
    // Seats 3, 3 and 0 receive pods 3, 4 and 5. The first takes its seat number, while the
    // duplicate seat and the missing seat get numbers after the highest one used. The student
    // already on pod 2 is left alone and not marked modified.
    EXPECT_EQ(roster.AssignPodNumbers(), 3);
    EXPECT_EQ(roster.Items(0)->PodNo, 3);
    EXPECT_EQ(roster.Items(1)->PodNo, 4);
    EXPECT_EQ(roster.Items(2)->PodNo, 5);
    EXPECT_EQ(roster.Items(2)->PodStatus, TQ8CStudentInfo::kNotPaired);
    EXPECT_FALSE(paired->Modified);
    EXPECT_TRUE(roster.AllHavePods());
    EXPECT_EQ(roster.FindByPodNo(4), roster.Items(1));

    // Seat numbers become pod numbers again. The seat-0 student gets no pod and its status is
    // cleared, so not everyone has a pod.
    EXPECT_EQ(roster.PodNumbersFromSeats(), 3);
    EXPECT_EQ(roster.Items(1)->PodNo, 3);
    EXPECT_TRUE(roster.Items(2)->PodStatus.isEmpty());
    EXPECT_FALSE(roster.AllHavePods());
    EXPECT_EQ(roster.ClearPodNumbers(), 2);
    EXPECT_EQ(roster.FindByPodNo(3), nullptr);
}

TEST(StudentInfoList, AnswerDistributionAndReset)
{
    TQ8CStudentInfoList roster;
    // Answers: a letter, an empty one, a dash, the same letter padded with spaces, and a picture
    // upload.
    for (const QString &answer : {u"A"_s, u""_s, u"-"_s, u" A "_s, u"x ANSWER_TYPE=UPLOAD_PIC"_s})
        roster.Add()->Answer = answer;
    using Row = QPair<QString, int>;
    // The padded "A" counts with "A". An empty answer counts as absent and "-" as unanswered.
    EXPECT_EQ(roster.AnswerDistribution(),
              (QList<Row>{{u"A"_s, 2}, {u"[答题图片]"_s, 1}, {u"未答"_s, 1}, {u"缺席"_s, 1}}));
    // Given 4, the two letter answers are counted as text answers instead of by letter.
    EXPECT_EQ(roster.AnswerDistribution(4),
              (QList<Row>{{u"[答题图片]"_s, 1}, {u"[答题文字]"_s, 2}, {u"未答"_s, 1}, {u"缺席"_s, 1}}));

    roster.Items(0)->Status = 3;
    roster.Items(1)->Status = 0;
    // ResetAnswers turns status 3 into 1 but leaves 0 as it is, and clears every answer, so all
    // five count as absent.
    roster.ResetAnswers();
    EXPECT_EQ(roster.Items(0)->Status, 1);
    EXPECT_EQ(roster.Items(1)->Status, 0);
    EXPECT_EQ(roster.AnswerDistribution(), (QList<Row>{{u"缺席"_s, 5}}));
}

TEST(StudentInfoList, DeviceTestSummaryGroupsByResult)
{
    TQ8CStudentInfoList roster;
    const auto add = [&](const QString &name, int result) {
        TQ8CStudentInfo *student = roster.Add();
        student->Name = name;
        student->TestResult = result;
    };
    add(u"甲"_s, 0);
    add(u"乙"_s, 10);
    add(u"丙"_s, 0);
    add(u"丁"_s, 12);
    // Results are grouped as 0 for no keys, 10 for a pass and anything else as unknown. The
    // timeout row still appears with a count of 0. Rows are joined by CR LF, with none after the
    // last.
    EXPECT_EQ(roster.DeviceTestSummary(), u"0按键：甲 丙 (共2人)\r\n延时超时：(共0人)\r\n测试通过：乙 (共1人)\r\n"
                                          u"未知情况：丁 (共1人)"_s);
}
