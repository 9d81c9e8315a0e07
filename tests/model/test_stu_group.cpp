/*
 * Tests the student group tree. A root group owns its child groups and one tree-wide list of
 * student-group relations, and each child shares its own relations from that list. The tests cover
 * round trips through the binary and text ini containers, how an empty type and deleted children
 * load, lookups that skip deleted groups, temporary ids for new records, modified and upload
 * marks, and the guards on database saves.
 */
#include "core/lectern_error.h"
#include "core/text_ini_file.h"
#include "dbclient/oracle_session.h"
#include "model/data_level.h"
#include "model/stu_group.h"
#include "model/stu_group_list.h"
#include "model/stu_grp_rel.h"
#include "storage/binary_ini_file.h"
#include "storage/q8_ora_db_ini_file.h"
#include "support/scripted_dialogs.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// A root group with two children; the first child holds two students, the second one.
void buildTree(TQ8StuGroupList &groups)
{
    TQ8StuGroup *root = groups.Add();
    root->Classid = 1;
    root->Caption = u"第一组方案"_s;
    root->TypeName = TQ8StuGroup::kFixedGroupType;
    root->CreateDate = OleDate{45100.25};
    root->EnsureChildren();
    const QList<QList<int>> members = {{100101, 100102}, {100103}};
    for (int c = 0; c < members.size(); ++c) {
        TQ8StuGroup *child = root->ChildGroups()->Add();
        child->Classid = 1;
        child->Caption = u"小组"_s + QString::number(c + 1);
        child->TypeName = root->TypeName;
        child->Memo = u"memo"_s;
        for (int student : members.at(c)) {
            TQ8StuGrpRel *relation = root->AllStuGrpRelList()->Add();
            relation->Stuid = student;
            // SubGroupid takes the child's Id as it stands just after Add, before anything is
            // stored.
            relation->SubGroupid = child->Id;
            child->GroupStuRels.Append(root->AllStuGrpRelList()->Shared(root->AllStuGrpRelList()->Count() - 1));
        }
    }
}

QByteArray binary(TQ8StuGroupList &groups)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    TBinaryIniFile ini(buffer);
    groups.SaveToIni(ini, u"G"_s);
    return buffer.data();
}

void loadBinary(TQ8StuGroupList &groups, QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    TBinaryIniFile ini(buffer);
    groups.LoadFromIni(ini, u"G"_s);
}

} // namespace

TEST(StuGroup, TreeRoundTripsThroughBothIniContainers)
{
    TQ8StuGroupList groups;
    buildTree(groups);
    const QByteArray bytes = binary(groups);

    TQ8StuGroupList fromBinary;
    loadBinary(fromBinary, bytes);
    // Loading and saving again must give the same bytes, so no field is lost or reordered.
    EXPECT_EQ(binary(fromBinary), bytes);

    QTemporaryDir dir;
    TextIniFile text(dir.filePath(u"groups.ini"_s));
    groups.SaveToIni(text, u"G"_s);
    TQ8StuGroupList fromText;
    fromText.LoadFromIni(text, u"G"_s);
    // The text container must load back to a tree whose binary image equals the original byte for
    // byte.
    EXPECT_EQ(binary(fromText), bytes);

    const TQ8StuGroup *root = fromText.Items(0);
    ASSERT_TRUE(root->HasChildren());
    EXPECT_EQ(root->AllStuGrpRelList()->Count(), 3);
    EXPECT_EQ(root->ChildGroups()->Items(0)->Parent, root);
    // After a text load, Parent links are rebuilt and the child's relation is the very record in
    // the tree-wide list, not a copy.
    EXPECT_EQ(root->ChildGroups()->Items(1)->GroupStuRels.Items(0), root->AllStuGrpRelList()->FindByStudent(100103))
        << "a child's relations are the tree's records";
}

// A cleared type reads back as kFixedGroupType. A deleted child is still loaded, and all three
// relations stay with the root.
TEST(StuGroup, EmptyTypeReadsAsFixedGroupsAndDeletedChildrenKeepTheirRelationsForTheDeletion)
{
    TQ8StuGroupList groups;
    buildTree(groups);
    TQ8StuGroup *root = groups.Items(0);
    root->TypeName.clear();
    root->ChildGroups()->Items(0)->DataLevel = DataLevel::Deleted;

    TQ8StuGroupList loaded;
    loadBinary(loaded, binary(groups));
    EXPECT_EQ(loaded.Items(0)->TypeName, TQ8StuGroup::kFixedGroupType);
    EXPECT_EQ(loaded.Items(0)->AllStuGrpRelList()->Count(), 3) << "the root's save deletes them with their group";
    EXPECT_EQ(loaded.Items(0)->ChildGroups()->Count(), 2);
}

TEST(StuGroup, FindsPassOverDeletedGroups)
{
    TQ8StuGroupList groups;
    for (const QString &type : {TQ8StuGroup::kFixedGroupType, TQ8StuGroup::kFixedGroupType, u"随机分组"_s}) {
        TQ8StuGroup *group = groups.Add();
        group->Caption = u"一组"_s;
        group->TypeName = type;
    }
    groups.Items(0)->DataLevel = DataLevel::Deleted;
    // The full name is the type and the caption joined by "::". The deleted first group is passed
    // over, so the second is found.
    EXPECT_EQ(groups.FindByFullName(u"固定分组::一组"_s), groups.Items(1));
    EXPECT_EQ(groups.FindByCaption(u"一组"_s, u"随机分组"_s), groups.Items(2));
    // Without a type, the first live group with that caption is returned, which is the second one.
    EXPECT_EQ(groups.FindByCaption(u"一组"_s), groups.Items(1));
    EXPECT_EQ(groups.FindByCaption(u"二组"_s), nullptr);
}

// New records get negative ids. After loading a list whose id was pushed down by 1000, the next
// Add still goes below it, so temporary ids cannot clash with loaded ones.
TEST(StuGroup, NewRecordsGetTemporaryIdsBelowAllLoadedOnes)
{
    TQ8StuGroupList groups;
    TQ8StuGroup *group = groups.Add();
    EXPECT_LT(group->Id, 0);
    group->Id -= 1000;
    const int loadedId = group->Id;
    TQ8StuGroupList loaded;
    loadBinary(loaded, binary(groups));
    EXPECT_LT(loaded.Add()->Id, loadedId);
}

TEST(StuGroup, ModifiedAndUploadMarksReachTheChildren)
{
    TQ8StuGroupList groups;
    buildTree(groups);
    // ClearModified and PrepareUpload(false) together leave the tree with neither mark.
    groups.ClearModified(false);
    groups.PrepareUpload(false);
    TQ8StuGroup *child = groups.Items(0)->ChildGroups()->Items(1);
    EXPECT_FALSE(groups.HasPendingUpload());
    child->SetModified(true);
    EXPECT_TRUE(groups.IsModified());
    EXPECT_TRUE(groups.HasPendingUpload());
    // Clearing the modified mark leaves the upload pending; only PrepareUpload(true) marks the
    // child modified again.
    groups.ClearModified(false);
    EXPECT_FALSE(groups.IsModified());
    EXPECT_TRUE(groups.HasPendingUpload());
    groups.PrepareUpload(true);
    EXPECT_TRUE(child->Modified);
}

// Deleting a root whose records were never stored sends no statement. Every child and relation is
// marked NewDeleted instead.
TEST(StuGroup, DeletingAnUnstoredTreeSendsNothing)
{
    // Any statement on a session that never logged on would throw.
    ScriptedDialogs dialogs;
    TOracleSession session(dialogs);
    TQ8OraDBIniFile db(session);

    TQ8StuGroupList groups;
    buildTree(groups);
    TQ8StuGroup *root = groups.Items(0);
    root->DataLevel = DataLevel::Deleted;
    ASSERT_NO_THROW(root->SaveToIni(db, u"G"_s));
    for (int i = 0; i < root->ChildGroups()->Count(); ++i)
        EXPECT_EQ(root->ChildGroups()->Items(i)->DataLevel, DataLevel::NewDeleted);
    for (int i = 0; i < root->AllStuGrpRelList()->Count(); ++i)
        EXPECT_EQ(root->AllStuGrpRelList()->Items(i)->DataLevel, DataLevel::NewDeleted);
}

// SaveToDatabase on a group or a relation throws this message when given a plain text ini
// container.
TEST(StuGroup, DatabaseSavesNeedTheDatabaseContainer)
{
    QTemporaryDir dir;
    TextIniFile text(dir.filePath(u"x.ini"_s));
    TQ8StuGroup group;
    TQ8StuGrpRel relation;
    for (const auto &save : std::initializer_list<std::function<void()>>{
             [&] { group.SaveToDatabase(text, u"G"_s); }, [&] { relation.SaveToDatabase(text, u"R"_s); }}) {
        try {
            save();
            ADD_FAILURE() << "no error";
        } catch (const LecternError &error) {
            EXPECT_EQ(error.text(), u"TOraDBIniFile is Required."_s);
        }
    }
}
