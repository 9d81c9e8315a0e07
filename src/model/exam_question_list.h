#pragma once

#include "model/record_iterator.h"

#include <QString>

#include <memory>
#include <vector>

class IniFile;
class QuestionView;
class SaveSnapshot;
struct SignedInTeacher;
class TOraDBIniFile;
class TQ8ExamQuestion;

// The ordered questions of one exam sheet; the list owns them and hands every question it
// creates the signed-in teacher its owner gave the list. New questions get negative
// temporary ids, which can never collide with the positive ids of stored rows; the
// database save replaces them and moves sub-questions' PID along with their parent.
// Deleted questions travel through the ini containers as items with DataLevel Deleted, so
// that a deletion made offline reaches the database with the next online save.
class TQ8ExamQuestionList
{
public:
    explicit TQ8ExamQuestionList(const SignedInTeacher *teacher = nullptr);
    virtual ~TQ8ExamQuestionList();
    TQ8ExamQuestionList(const TQ8ExamQuestionList &) = delete;
    TQ8ExamQuestionList &operator=(const TQ8ExamQuestionList &) = delete;

    // ItemCount in the section and each question in section + "Item" + index, the deleted
    // ones after the others; from the database container the rows of its current section.
    // A question read as deleted goes to DeletedItems, modified, for the next save.
    virtual void LoadFromIni(IniFile &ini, const QString &section);
    // To the database container: SaveToDatabase.
    virtual void SaveToIni(IniFile &ini, const QString &section);
    // A cleared question with a new temporary id and DataLevel New, appended.
    virtual TQ8ExamQuestion *Add();

    // Deleted questions, then the modified sheet questions in batches, then the rest one
    // by one. Nothing is committed; on a failure every question keeps its pending id,
    // DataLevel, PID and Modified and the error propagates.
    void SaveToDatabase(IniFile &ini);
    // What a database save of the list changes, deleted questions included.
    void KeepSaveState(SaveSnapshot &snapshot);

    int Count() const { return int(m_items.size()); }
    TQ8ExamQuestion *Items(int index) const { return m_items.at(size_t(index)).get(); }
    auto begin() const { return RecordIterator(m_items.begin()); }
    auto end() const { return RecordIterator(m_items.end()); }
    TQ8ExamQuestion *FindByQno(int qno) const;
    TQ8ExamQuestion *FindById(int id) const;
    TQ8ExamQuestion *Current() const { return m_current; }
    void SetCurrent(TQ8ExamQuestion *question) { m_current = question; }
    const std::vector<std::unique_ptr<TQ8ExamQuestion>> &DeletedItems() const { return m_deleted; }

    // A new question that was never stored is destroyed; any other is marked deleted
    // and kept in DeletedItems for the next save. Either way it leaves Current and the
    // views shown.
    void Delete(int index);
    bool IsModified() const;
    // Without keep: the save has been committed, so Modified is cleared everywhere and
    // the deleted questions, now stored as deleted, are released; while the offline data
    // file is written they are kept, since the database has not seen them.
    void ClearModified(bool keep);
    // Prepares the questions of a copy to be stored as new rows: every question not
    // deleted gets a new temporary id, DataLevel New and Modified, and its sub-questions'
    // PID follows it.
    void MarkAsNew();
    // A view that points into this list; a question deleted from the list leaves it. The
    // view must outlive the list or be removed first.
    void AddView(QuestionView *view);
    void Renumber();
    // Highest error rate first; equal rates by question number.
    void SortByErrorRate();
    // The order of loading.
    void RestoreOrder();
    void Clear();

    int Counter = 0; // temporary ids handed out; the last one is -Counter
    bool CollectDeleted = false;

private:
    // A question for LoadFromIni to fill. A container that keeps values by their order
    // alone gives every field, so none of Add's defaults is made (a clock reading each).
    TQ8ExamQuestion *addToBeLoaded(IniFile &ini);
    int nextTemporaryId();
    bool idInUse(int id) const;

    const SignedInTeacher *m_teacher = nullptr;
    std::vector<std::unique_ptr<TQ8ExamQuestion>> m_items;
    std::vector<std::unique_ptr<TQ8ExamQuestion>> m_deleted;
    TQ8ExamQuestion *m_current = nullptr;
    std::vector<QuestionView *> m_views;
};
