/*
 * Owns a vector of exam sheets and moves them to and from ini containers. With the database
 * container the sheets follow its rows, one per row until Eof. With the other containers the
 * section's ItemCount says how many item sections to read. Add creates every sheet the list loads,
 * passing it the teacher and the answer-save hook.
 */
#include "model/exam_sheet_list.h"

#include "model/exam_sheet.h"
#include "storage/ora_db_ini_file.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kItemCountKey = u"ItemCount"_s;
const QString kItemSectionSuffix = u"Item"_s;

// Sheet 3 of "Sheets" goes to "SheetsItem3".
QString itemSection(const QString &section, int index)
{
    return section + kItemSectionSuffix + QString::number(index);
}

} // namespace

TQ8ExamSheetList::TQ8ExamSheetList(const SignedInTeacher *teacher, const AnswerSaveHook *answerSaveHook)
    : m_teacher(teacher), m_answerSaveHook(answerSaveHook)
{
}

TQ8ExamSheetList::~TQ8ExamSheetList() = default;

void TQ8ExamSheetList::LoadFromIni(IniFile &ini, const QString &section)
{
    // Loading replaces the list: the old sheets are destroyed first.
    Clear();
    if (auto *db = dynamic_cast<TOraDBIniFile *>(&ini)) {
        // The postfix Add() is sequenced before the argument, so Count() already includes the new
        // sheet and the first row gets section + "Item1".
        for (; !db->Eof(); db->Next())
            Add()->LoadFromIni(ini, itemSection(section, Count()));
        return;
    }
    // A missing ItemCount reads as 0 and leaves the list empty.
    const int count = ini.ReadInteger(section, kItemCountKey, 0);
    for (int i = 0; i < count; ++i)
        Add()->LoadFromIni(ini, itemSection(section, i));
}

void TQ8ExamSheetList::SaveToIni(IniFile &ini, const QString &section)
{
    // Only the file containers get an ItemCount, matching the index-based sections that
    // LoadFromIni reads from them.
    if (!dynamic_cast<TOraDBIniFile *>(&ini))
        ini.WriteInteger(section, kItemCountKey, Count());
    for (int i = 0; i < Count(); ++i)
        m_items[size_t(i)]->SaveToIni(ini, itemSection(section, i));
}

TQ8ExamSheet *TQ8ExamSheetList::Add()
{
    m_items.push_back(std::make_unique<TQ8ExamSheet>(m_teacher, m_answerSaveHook));
    return m_items.back().get();
}

TQ8ExamSheet *TQ8ExamSheetList::FindById(int id) const
{
    for (const auto &sheet : m_items)
        if (sheet->Id == id)
            return sheet.get();
    return nullptr;
}

void TQ8ExamSheetList::Clear()
{
    m_items.clear();
}

bool TQ8ExamSheetList::IsModified() const
{
    return std::any_of(m_items.begin(), m_items.end(), [](const auto &sheet) { return sheet->IsModified(); });
}

void TQ8ExamSheetList::ClearModified(bool keep)
{
    // With keep every flag stays as it is; without it only the modified sheets are touched.
    if (keep)
        return;
    for (const auto &sheet : m_items) {
        if (sheet->IsModified())
            sheet->ClearModified(false);
    }
}

bool TQ8ExamSheetList::HasPendingUpload() const
{
    return std::any_of(m_items.begin(), m_items.end(), [](const auto &sheet) { return sheet->HasPendingUpload(); });
}

void TQ8ExamSheetList::PrepareUpload(bool on)
{
    for (const auto &sheet : m_items)
        sheet->PrepareUpload(on);
}
