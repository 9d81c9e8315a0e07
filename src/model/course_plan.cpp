/*
 * Holds one teaching assignment's keys together with its own copy of the class, plus a list of
 * such plans, and moves them between ini-style containers and the database container. Loading
 * reads the five keys first and then the class. With the database container the class is read
 * through the class statement for ClassId. Without it, the class is read from a TeachClass
 * subsection, but only in file formats newer than kLastVersionWithoutClass. Saving does nothing
 * for the database container, and the list builds every plan through Add.
 */
#include "model/course_plan.h"

#include "model/exam_class.h"
#include "model/file_format_version.h"
#include "model/student_record_container.h"
#include "storage/ora_db_ini_file.h"

using namespace Qt::Literals::StringLiterals;

// The class object is created here, so TeachClass() can always dereference it, even on a plan that
// was never loaded.
TQ8CoursePlan::TQ8CoursePlan() : m_teachClass(std::make_unique<TQ8C_Class>()) {}

TQ8CoursePlan::~TQ8CoursePlan() = default;

std::unique_ptr<TQ8CoursePlan> TQ8CoursePlan::Create() const
{
    return std::make_unique<TQ8CoursePlan>();
}

void TQ8CoursePlan::Clear()
{
    Id = 0;
    ClassId = 0;
    ClassName.clear();
    CourseName.clear();
    TextBook.clear();
}

void TQ8CoursePlan::Assign(const TQ8CoursePlan *source)
{
    if (!source) {
        Clear();
        return;
    }
    Id = source->Id;
    ClassId = source->ClassId;
    ClassName = source->ClassName;
    CourseName = source->CourseName;
    TextBook = source->TextBook;
    // Copies into this plan's own class object; the source's class is only read.
    m_teachClass->Assign(&source->TeachClass(), true);
}

void TQ8CoursePlan::LoadFromIni(IniFile &ini, const QString &section)
{
    Id = ini.ReadInteger(section, u"Id"_s, 0);
    ClassId = ini.ReadInteger(section, u"ClassId"_s, 0);
    ClassName = ini.ReadString(section, u"ClassName"_s, {});
    CourseName = ini.ReadString(section, u"CourseName"_s, {});
    TextBook = ini.ReadString(section, u"TextBook"_s, {});
    // The class sits in a sibling section named by appending TeachClass to the plan's section; for
    // example, Item3 becomes Item3TeachClass.
    const QString classSection = section + u"TeachClass"_s;
    if (TOraDBIniFile *db = StudentRecordContainer::database(ini)) {
        // The class statement is bound to this plan's ClassId. When no row matches (Eof), the
        // class object keeps whatever it held. CloseSection is reached either way, pairing the
        // OpenSection.
        db->OpenSection(TQ8C_Class::kDatabaseSection, u"activities.class"_s, {u"classid"_s}, {ClassId});
        if (!db->Eof())
            m_teachClass->LoadFromIni(ini, classSection);
        db->CloseSection();
    } else if (FileFormatVersion::current() > kLastVersionWithoutClass) {
        m_teachClass->LoadFromIni(ini, classSection);
    }
}

void TQ8CoursePlan::SaveToIni(IniFile &ini, const QString &section)
{
    // Plans are never written back to the database, so a save there changes nothing.
    if (StudentRecordContainer::database(ini))
        return;
    ini.WriteInteger(section, u"Id"_s, Id);
    ini.WriteInteger(section, u"ClassId"_s, ClassId);
    ini.WriteString(section, u"ClassName"_s, ClassName);
    ini.WriteString(section, u"CourseName"_s, CourseName);
    ini.WriteString(section, u"TextBook"_s, TextBook);
    m_teachClass->SaveToIni(ini, section + u"TeachClass"_s);
}

TQ8CoursePlan *TQ8CoursePlanList::Add()
{
    return m_items.emplace_back(std::make_unique<TQ8CoursePlan>()).get();
}

void TQ8CoursePlanList::Assign(const TQ8CoursePlanList &source)
{
    // Emptied first, so the result holds exactly the source's plans in the source's order.
    m_items.clear();
    for (const auto &plan : source.m_items)
        Add()->Assign(plan.get());
}

void TQ8CoursePlanList::LoadFromIni(IniFile &ini, const QString &section)
{
    m_items.clear();
    // Add is the factory, so each loaded item lands in a fresh plan appended to this list.
    StudentRecordContainer::loadList(ini, section, [this] { return Add(); });
}

void TQ8CoursePlanList::SaveToIni(IniFile &ini, const QString &section)
{
    StudentRecordContainer::saveList(ini, section, Count(), [this](int i) { return Items(i); });
}

// Linear scan in list order; when two plans share a ClassId, the earlier one wins.
const TQ8C_Class *TQ8CoursePlanList::TeachClassById(int classId) const
{
    for (const auto &plan : m_items)
        if (plan->ClassId == classId)
            return &plan->TeachClass();
    return nullptr;
}
