#pragma once

#include "model/record_iterator.h"

#include <QString>

#include <memory>
#include <vector>

class AnswerSaveHook;
class IniFile;
class SaveSnapshot;
struct SignedInTeacher;
class TQ8ExamActivity;

// The activities of one sheet; the list owns them and hands every activity it creates the
// signed-in teacher and the answer-save hook its owner gave the list.
class TQ8ExamActivityList
{
public:
    explicit TQ8ExamActivityList(const SignedInTeacher *teacher = nullptr,
                                 const AnswerSaveHook *answerSaveHook = nullptr);
    virtual ~TQ8ExamActivityList();
    TQ8ExamActivityList(const TQ8ExamActivityList &) = delete;
    TQ8ExamActivityList &operator=(const TQ8ExamActivityList &) = delete;

    // Ini containers: SheetId, ItemCount and section + "Item" + i. The database container
    // loads from the rows of its current section and saves every activity as one unit.
    virtual void LoadFromIni(IniFile &ini, const QString &section);
    virtual void SaveToIni(IniFile &ini, const QString &section);
    // A new activity: cleared, DataLevel 1, appended.
    virtual TQ8ExamActivity *Add();

    void Clear();
    int Count() const { return int(m_items.size()); }
    TQ8ExamActivity *Items(int index) const { return m_items.at(size_t(index)).get(); }
    auto begin() const { return RecordIterator(m_items.begin()); }
    auto end() const { return RecordIterator(m_items.end()); }

    // What a database save of the activities changes.
    void KeepSaveState(SaveSnapshot &snapshot);

    bool IsModified() const;
    void ClearModified(bool keep);
    bool HasPendingUpload() const;
    void PrepareUpload(bool on);

    int SheetId = 0;

private:
    const SignedInTeacher *m_teacher = nullptr;
    const AnswerSaveHook *m_answerSaveHook = nullptr;
    std::vector<std::unique_ptr<TQ8ExamActivity>> m_items;
};
