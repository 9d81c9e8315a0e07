#pragma once

#include "model/record_iterator.h"

#include <QString>

#include <memory>
#include <vector>

class IniFile;
struct SignedInTeacher;
class TOraDBIniFile;
class TQ8ExamQuestion;

// The ordered questions of one exam sheet; the list owns them and hands every question it
// creates the signed-in teacher its owner gave the list. New questions get negative
// temporary ids, which can never collide with the positive ids of stored rows; the
// database save replaces them and moves sub-questions' PID along with their parent.
class TQ8ExamQuestionList
{
public:
    explicit TQ8ExamQuestionList(const SignedInTeacher *teacher = nullptr);
    virtual ~TQ8ExamQuestionList();
    TQ8ExamQuestionList(const TQ8ExamQuestionList &) = delete;
    TQ8ExamQuestionList &operator=(const TQ8ExamQuestionList &) = delete;

    // ItemCount in the section and each question in section + "Item" + index; from the
    // database container the rows of its current section.
    virtual void LoadFromIni(IniFile &ini, const QString &section);
    // To the database container: SaveToDatabase.
    virtual void SaveToIni(IniFile &ini, const QString &section);
    // A cleared question with a new temporary id and DataLevel New, appended.
    virtual TQ8ExamQuestion *Add();

    // Deleted questions, then the modified sheet questions in batches, then the rest one
    // by one. Nothing is committed; on a failure every question keeps its pending id,
    // DataLevel, PID and Modified and the error propagates.
    void SaveToDatabase(IniFile &ini);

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
    // and kept in DeletedItems for the next save.
    void Delete(int index);
    bool IsModified() const;
    // Without keep: the save has been committed, so Modified is cleared everywhere and
    // the deleted questions, now stored as deleted, are released.
    void ClearModified(bool keep);
    void Renumber();
    // Highest error rate first; equal rates by question number.
    void SortByErrorRate();
    // The order of loading.
    void RestoreOrder();
    void Clear();

    int Counter = 0; // temporary ids handed out; the last one is -Counter
    bool CollectDeleted = false;

private:
    int nextTemporaryId();
    bool idInUse(int id) const;

    const SignedInTeacher *m_teacher = nullptr;
    std::vector<std::unique_ptr<TQ8ExamQuestion>> m_items;
    std::vector<std::unique_ptr<TQ8ExamQuestion>> m_deleted;
    TQ8ExamQuestion *m_current = nullptr;
};
