#pragma once

#include "model/record_iterator.h"

#include <QString>

#include <memory>
#include <vector>

class AnswerSaveHook;
class IniFile;
struct SignedInTeacher;
class TQ8ExamSheet;

// A list of exam sheets that owns them and hands every sheet it creates the signed-in
// teacher and the answer-save hook its owner gave the list.
class TQ8ExamSheetList
{
public:
    explicit TQ8ExamSheetList(const SignedInTeacher *teacher = nullptr, const AnswerSaveHook *answerSaveHook = nullptr);
    virtual ~TQ8ExamSheetList();
    TQ8ExamSheetList(const TQ8ExamSheetList &) = delete;
    TQ8ExamSheetList &operator=(const TQ8ExamSheetList &) = delete;

    // ItemCount in the section and sheet i in section + "Item" + i; from the database
    // container one sheet per row of its current section.
    virtual void LoadFromIni(IniFile &ini, const QString &section);
    // To the database container every sheet saves itself.
    virtual void SaveToIni(IniFile &ini, const QString &section);
    // A new sheet as constructed (not cleared), appended.
    virtual TQ8ExamSheet *Add();

    void Clear();
    int Count() const { return int(m_items.size()); }
    TQ8ExamSheet *Items(int index) const { return m_items.at(size_t(index)).get(); }
    // The first sheet with that id; null when there is none.
    TQ8ExamSheet *FindById(int id) const;
    auto begin() const { return RecordIterator(m_items.begin()); }
    auto end() const { return RecordIterator(m_items.end()); }

    bool IsModified() const;
    // Without keep every modified sheet is cleared.
    void ClearModified(bool keep);
    bool HasPendingUpload() const;
    void PrepareUpload(bool on);

private:
    const SignedInTeacher *m_teacher = nullptr;
    const AnswerSaveHook *m_answerSaveHook = nullptr;
    std::vector<std::unique_ptr<TQ8ExamSheet>> m_items;
};
