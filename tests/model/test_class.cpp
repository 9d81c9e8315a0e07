/*
 * Tests the class model in two parts. Offline, a class with its students and group tree
 * round-trips through the binary and text ini containers, and its modified and pending-upload
 * flags follow its members. Against the demo database, classes load with their roster, group trees
 * save, reload and are soft-deleted, and radio keys are stored. Binary images written by
 * TBinaryIniFile act as the comparison: two records that write the same bytes are taken as equal
 * in every saved field. The lock tests open a second TOracleSession while the fixture's m_session
 * holds a row lock, and check that the blocked save fails and keeps its pending flags.
 */
#include "core/lectern_error.h"
#include "core/text_ini_file.h"
#include "dbclient/oracle_session.h"
#include "devices/radio_address.h"
#include "devices/radio_channel.h"
#include "model/data_level.h"
#include "model/exam_class.h"
#include "model/exam_class_radio_address.h"
#include "model/stu_group.h"
#include "model/stu_group_list.h"
#include "model/stu_grp_rel.h"
#include "model/student_info.h"
#include "storage/binary_ini_file.h"
#include "storage/class_operations.h"
#include "storage/q8_ora_db_ini_file.h"
#include "support/database_test.h"
#include "support/scripted_dialogs.h"
#include "support/test_helpers.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Class ids and roster size that the database tests expect the demo data to hold.
constexpr int kDemoClass = 1;
constexpr int kOtherClass = 2;
constexpr int kDemoStudents = 40;

// Demo student ids are derived from class and seat, so class 1, seat 5 gives 100000 + 1 * 100 + 5
// = 100105; ids stay distinct only while seats stay below 100.
int demoStudent(int classId, int seat)
{
    return 100000 + classId * 100 + seat;
}

// Writes what the record saves under section "C" into an in-memory buffer and returns those bytes,
// so two records can be compared byte for byte.
template <typename Record>
QByteArray binary(Record &record)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    TBinaryIniFile ini(buffer);
    record.SaveToIni(ini, u"C"_s);
    return buffer.data();
}

// Takes the bytes by value so the read-only QBuffer has a local array to point at, then reads the
// record back under the same section "C" that binary() writes.
template <typename Record>
void loadBinary(Record &record, QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    TBinaryIniFile ini(buffer);
    record.LoadFromIni(ini, u"C"_s);
}

// Fills every kind of member a class saves: its scalar fields, two students and a one-level group
// tree whose child copies the root's TypeName. The ids are used only in memory.
void fillClass(TQ8C_Class &cls)
{
    cls.Id = 7;
    cls.SchoolId = 1;
    cls.SchoolName = u"晨曦实验中学"_s;
    cls.GradeId = 3;
    cls.GradeName = u"七年级"_s;
    cls.ClassName = u"七年级(3)班"_s;
    cls.ClassMaste = u"王老师"_s;
    cls.PodChannelNo = 0x012A55;
    cls.PodAdDress = u"$1A2B3C4D"_s;
    for (int seat = 1; seat <= 2; ++seat) {
        TQ8CStudentInfo *student = cls.Students.Add();
        student->Id = demoStudent(7, seat);
        student->Name = u"学生"_s + QString::number(seat);
        student->SeatNo = seat;
        student->StudentNo = u"S"_s + QString::number(seat);
        student->UserName = u"u"_s + QString::number(seat);
    }
    TQ8StuGroup *root = cls.StuGroups().Add();
    root->Caption = u"方案"_s;
    root->TypeName = TQ8StuGroup::kFixedGroupType;
    root->EnsureChildren();
    TQ8StuGroup *child = root->ChildGroups()->Add();
    child->Caption = u"组1"_s;
    child->TypeName = root->TypeName;
}

} // namespace

// The bytes written after the binary load must equal the first image. FindByUserName("u2") must
// return the second student, at index 1.
TEST(Class, RoundTripsWithMembersThroughBothIniContainers)
{
    TQ8C_Class cls;
    fillClass(cls);
    const QByteArray bytes = binary(cls);

    TQ8C_Class fromBinary;
    loadBinary(fromBinary, bytes);
    // Comparing hex strings makes a failure print both images as readable text.
    EXPECT_EQ(binary(fromBinary).toHex(' ').toStdString(), bytes.toHex(' ').toStdString());
    EXPECT_EQ(fromBinary.Students.FindByUserName(u"u2"_s), fromBinary.Students.Items(1));

    // The text container must restore the same fields, so its reload writes the same binary image
    // as the original.
    QTemporaryDir dir;
    TextIniFile text(dir.filePath(u"class.ini"_s));
    cls.SaveToIni(text, u"C"_s);
    TQ8C_Class fromText;
    fromText.LoadFromIni(text, u"C"_s);
    EXPECT_EQ(binary(fromText).toHex(' ').toStdString(), bytes.toHex(' ').toStdString());

    // Assign with true copies members as well: two students and the one root group.
    TQ8C_Class copy;
    copy.Assign(&cls, true);
    ASSERT_EQ(copy.Students.Count(), 2);
    EXPECT_EQ(copy.StuGroups().Count(), 1);
    // Each copied student is owned by the copy's own list, not by the source's.
    EXPECT_EQ(copy.Students.Items(0)->Owner, &copy.Students);
}

TEST(Class, ModifiedAndPendingUploadCoverMembers)
{
    TQ8C_Class cls;
    fillClass(cls);
    // Clearing with false makes the whole class, students and groups included, report unmodified.
    cls.ClearModified(false);
    EXPECT_FALSE(cls.IsModified());
    // A single student's PodChanged is enough to make the class report a pending upload.
    cls.Students.Items(1)->PodChanged = true;
    EXPECT_TRUE(cls.HasPendingUpload());
    // PrepareUpload(true) turns pending work into modified state. After clearing,
    // PrepareUpload(false) drops the pending state without marking anything modified.
    cls.PrepareUpload(true);
    EXPECT_TRUE(cls.IsModified());
    cls.ClearModified(false);
    cls.PrepareUpload(false);
    EXPECT_FALSE(cls.HasPendingUpload());
    EXPECT_FALSE(cls.IsModified());
}

TEST(ClassRadioAddress, FreshAddressesAndChannelsAreValid)
{
    ClassRadioAddress generator;
    const ClassRadioAddress::Identity identity{1, 1, kDemoClass, u"七年级(1)班"_s};
    // The 500 draws cycle the second argument of Generate through 0, 1 and 2.
    for (int i = 0; i < 500; ++i) {
        const QString address = generator.Generate(identity, i % 3);
        // A valid address is '$' followed by eight uppercase characters. CheckAddress returns an
        // empty string when it finds no error and a message otherwise.
        ASSERT_EQ(address.size(), 9);
        EXPECT_TRUE(address.startsWith(u'$'));
        EXPECT_EQ(address, address.toUpper());
        EXPECT_EQ(CheckAddress(address, false), QString()) << address.toStdString();
        // Each compound channel splits into three parts, each of which must lie in its own band:
        // 1–40, 41–80 and 81–125.
        const CompoundChannel channel = SplitChannel(generator.GenerateChannel());
        EXPECT_TRUE(channel.ch1 >= 1 && channel.ch1 <= 40);
        EXPECT_TRUE(channel.ch2 >= 41 && channel.ch2 <= 80);
        EXPECT_TRUE(channel.ch3 >= 81 && channel.ch3 <= 125);
    }
}

class ClassDatabaseTest : public DatabaseTest
{
protected:
    // Binds classid to the activities.class statement and reads the result through section "C",
    // the same way the class reads any ini container.
    void loadClass(TQ8OraDBIniFile &db, TQ8C_Class &cls, int classId)
    {
        db.OpenSection(u"TQ8C_Class"_s, u"activities.class"_s, {u"classid"_s}, {classId});
        cls.LoadFromIni(db, u"C"_s);
    }
};

TEST_F(ClassDatabaseTest, LoadsTheClassWithItsRosterInSeatOrder)
{
    TQ8OraDBIniFile db(m_session);
    TQ8C_Class cls;
    loadClass(db, cls, kDemoClass);
    EXPECT_EQ(cls.Id, kDemoClass);
    EXPECT_EQ(cls.ClassName, u"七年级(1)班"_s);
    EXPECT_FALSE(cls.SchoolName.isEmpty());
    // The roster comes back in seat order, so item seat - 1 holds that seat. Each student's id
    // follows demoStudent, and its Rid equals the class id.
    ASSERT_EQ(cls.Students.Count(), kDemoStudents);
    for (int seat = 1; seat <= kDemoStudents; ++seat) {
        const TQ8CStudentInfo *student = cls.Students.Items(seat - 1);
        EXPECT_EQ(student->Id, demoStudent(kDemoClass, seat));
        EXPECT_EQ(student->SeatNo, seat);
        EXPECT_EQ(student->Rid, kDemoClass);
        EXPECT_FALSE(student->Name.isEmpty());
    }
}

TEST_F(ClassDatabaseTest, GroupTreeSavesReloadsAndIsSoftDeleted)
{
    TQ8OraDBIniFile db(m_session);
    TQ8C_Class cls;
    loadClass(db, cls, kDemoClass);
    // The random suffix gives each run its own caption, so FindByCaption cannot match a group left
    // by an earlier run.
    const QString caption = u"测试方案"_s + QString::number(QRandomGenerator::global()->generate());
    TQ8StuGroup *root = cls.StuGroups().Add();
    root->Classid = kDemoClass;
    root->Caption = caption;
    root->TypeName = TQ8StuGroup::kFixedGroupType;
    root->Memo = u"备注"_s;
    root->OrgId = 100;
    root->CreatorId = 1001;
    root->CreateDate = OleDate::fromDateTime(QDateTime(QDate(2024, 10, 1), QTime(9, 30)));
    root->EnsureChildren();
    // Each child starts as a copy of the root and then gets its own caption and DataLevel New.
    // Child 0 takes seats 1–2 and child 1 takes seats 3–4.
    for (int c = 0; c < 2; ++c) {
        TQ8StuGroup *child = root->ChildGroups()->Add();
        child->Assign(root);
        child->Caption = u"小组"_s + QString::number(c);
        child->DataLevel = DataLevel::New;
        for (int seat = 1 + 2 * c; seat <= 2 + 2 * c; ++seat) {
            TQ8StuGrpRel *relation = root->AllStuGrpRelList()->Add();
            relation->Stuid = demoStudent(kDemoClass, seat);
            relation->OrgId = 100;
            relation->CreatorId = 1001;
            relation->CreateDate = root->CreateDate;
            // Relations are owned by the root's AllStuGrpRelList. Each child holds a shared
            // reference to the entry just added, which is why Count() - 1 is used.
            child->GroupStuRels.Append(root->AllStuGrpRelList()->Shared(root->AllStuGrpRelList()->Count() - 1));
        }
    }
    cls.SaveToIni(db, u"C"_s);
    // Saving gives the root an id and marks it Stored. The fourth relation (seat 4, under child 1)
    // must also get its own id and point back at the root.
    ASSERT_GT(root->Id, 0);
    EXPECT_EQ(root->DataLevel, DataLevel::Stored);
    EXPECT_GT(root->AllStuGrpRelList()->Items(3)->Id, 0);
    EXPECT_EQ(root->AllStuGrpRelList()->Items(3)->RootGroupid, root->Id);
    // These calls bring the in-memory flags into line with a freshly loaded tree, so the two
    // binary images below can match.
    cls.StuGroups().ClearModified(false);
    cls.StuGroups().PrepareUpload(false);

    TQ8C_Class reloaded;
    loadClass(db, reloaded, kDemoClass);
    TQ8StuGroup *again = reloaded.StuGroups().FindByCaption(caption);
    ASSERT_NE(again, nullptr);
    TQ8StuGroupList saved;
    saved.Add()->Assign(root);
    // Binary images compare every field of the tree, relations in their groups included.
    QBuffer a, b;
    a.open(QIODevice::WriteOnly);
    b.open(QIODevice::WriteOnly);
    TBinaryIniFile iniA(a), iniB(b);
    // Both trees are written under the same section "G", so equal bytes mean equal fields.
    root->SaveToIni(iniA, u"G"_s);
    again->SaveToIni(iniB, u"G"_s);
    EXPECT_EQ(a.data().toHex(), b.data().toHex());

    // Marking the group Deleted and saving it makes it vanish from the next load.
    again->DataLevel = DataLevel::Deleted;
    again->SaveToIni(db, u"G"_s);
    TQ8C_Class afterDelete;
    loadClass(db, afterDelete, kDemoClass);
    EXPECT_EQ(afterDelete.StuGroups().FindByCaption(caption), nullptr);
}

TEST_F(ClassDatabaseTest, LockedRowFailsTheSaveAndKeepsThePendingState)
{
    const int studentId = demoStudent(kDemoClass, 5);
    // Running students.save_pod in m_session and leaving its transaction open keeps the row of
    // seat 5 locked.
    TQ8OraDBIniFile holder(m_session);
    holder.ExecuteSection(u"TQ8CStudentInfo"_s, u"students.save_pod"_s, {u"res_id"_s, u"podno"_s, u"podstatus"_s},
                          {studentId, 5, u"x"_s});

    ScriptedDialogs dialogs;
    // The second session loads and saves through its own connection, so its update meets the lock.
    TOracleSession other(dialogs);
    signIn(other);
    TQ8OraDBIniFile blocked(other);
    TQ8C_Class cls;
    loadClass(blocked, cls, kDemoClass);
    TQ8CStudentInfo *student = cls.Students.FindById(studentId);
    ASSERT_NE(student, nullptr);
    student->PodNo = 9;
    student->Modified = true;
    student->PodChanged = true;
    // The save fails with Oracle's resource-busy error instead of waiting, and both flags stay set
    // so a later save can retry.
    const QString error = errorText([&] { student->SaveToIni(blocked, u"S"_s); });
    EXPECT_TRUE(error.startsWith(u"ORA-00054"_s)) << error.toStdString();
    EXPECT_TRUE(student->Modified);
    EXPECT_TRUE(student->PodChanged);
    // Rolling back both sessions releases the lock and discards the holder's update.
    other.Rollback();
    m_session.Rollback();

    // Once the lock is gone the same save goes through.
    student->SaveToIni(blocked, u"S"_s);
    // The retry in the same blocked session succeeds and clears PodChanged. The last rollback
    // discards it.
    EXPECT_FALSE(student->PodChanged);
    other.Rollback();
}

TEST_F(ClassDatabaseTest, LockedGroupFailsItsDeletionAndStaysDeleted)
{
    TQ8OraDBIniFile db(m_session);
    TQ8StuGroupList groups;
    TQ8StuGroup *group = groups.Add();
    group->Classid = kDemoClass;
    group->Caption = u"锁定测试"_s;
    group->CreateDate = OleDate{45000.0};
    // The group is saved and committed so the other session can see the row and try to lock it.
    group->SaveToIni(db, u"G"_s);
    m_session.Commit();
    group->DataLevel = DataLevel::Deleted;
    // The uncommitted deletion holds the row lock.
    group->SaveToIni(db, u"G"_s); // holds the row lock

    ScriptedDialogs dialogs;
    TOracleSession other(dialogs);
    signIn(other);
    TQ8OraDBIniFile blocked(other);
    TQ8StuGroup copy;
    copy.Assign(group);
    // The copy's identical deletion from the other session fails on the lock and keeps its Deleted
    // level.
    const QString error = errorText([&] { copy.SaveToIni(blocked, u"G"_s); });
    EXPECT_TRUE(error.startsWith(u"ORA-00054"_s)) << error.toStdString();
    EXPECT_EQ(copy.DataLevel, DataLevel::Deleted);
    other.Rollback();
    // The final commit makes the first session's soft deletion permanent, so the group does not
    // show in later loads.
    m_session.Commit();
}

TEST_F(ClassDatabaseTest, StoreRadioRefusesAKeyAnotherClassHoldsAndDrawsAgain)
{
    ClassOperations operations(m_session);
    // A fresh valid address each run: the database keeps what earlier runs stored.
    QString taken;
    // OR-ing in 0x10000000 keeps the value at or above that bound and below 2^32, so the hex form
    // always has exactly eight digits. That makes a nine-character address, and the loop draws
    // again until CheckAddress accepts it.
    do
        taken = u"$"_s + QString::number(QRandomGenerator::global()->generate() | 0x10000000u, 16).toUpper();
    while (!CheckAddress(taken, false).isEmpty());
    const QString key = u"1:"_s + AddressToHex(taken);
    // The other class claims the key first, so the same key for the demo class is refused.
    ASSERT_TRUE(operations.StoreRadioForClass(kOtherClass, 0x012A55, taken, key));
    EXPECT_FALSE(operations.StoreRadioForClass(kDemoClass, 0x012A55, taken, key));

    TQ8OraDBIniFile db(m_session);
    TQ8C_Class cls;
    loadClass(db, cls, kDemoClass);
    db.ClearStack();
    cls.PodAdDress = taken;
    // Given an address another class holds, StoreRadioSettings draws a different valid address.
    // The reload below shows that this new address is what gets stored.
    cls.StoreRadioSettings(operations);
    EXPECT_NE(cls.PodAdDress, taken);
    EXPECT_EQ(CheckAddress(cls.PodAdDress, false), QString());

    TQ8OraDBIniFile check(m_session);
    TQ8C_Class stored;
    loadClass(check, stored, kDemoClass);
    EXPECT_EQ(stored.PodAdDress, cls.PodAdDress);

    stored.PodAdDress.clear();
    stored.Students.Items(0)->PodStatus = u"已配对"_s;
    // With its address cleared, EnsureRadioSettings makes a new one and returns true. It also sets
    // a paired student's PodStatus to kPairAgain and marks that student modified.
    EXPECT_TRUE(stored.EnsureRadioSettings(&operations));
    EXPECT_EQ(stored.Students.Items(0)->PodStatus, TQ8CStudentInfo::kPairAgain);
    EXPECT_TRUE(stored.Students.Items(0)->Modified);
    // A second call finds the address present and returns false.
    EXPECT_FALSE(stored.EnsureRadioSettings(&operations));

    stored.PodAdDress.clear();
    // Without operations no address is made, even though the address is empty.
    EXPECT_FALSE(stored.EnsureRadioSettings(nullptr)) << "offline: nothing is made";
    EXPECT_TRUE(stored.PodAdDress.isEmpty());
}
