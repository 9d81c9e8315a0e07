#pragma once

#include "model/record_arena.h"
#include "model/record_iterator.h"

#include <QString>

#include <vector>

class AnswerSaveHook;
class IniFile;
class SaveSnapshot;
struct SignedInTeacher;
class TQ8ExamAnswer;

// The answers of one activity; the list owns them. Its owner hands it the signed-in
// teacher and the answer-save hook, which the list passes on to every answer it creates
// and to its database saves.
class TQ8ExamAnswerList
{
public:
    explicit TQ8ExamAnswerList(const SignedInTeacher *teacher = nullptr, const AnswerSaveHook *saveHook = nullptr);
    ~TQ8ExamAnswerList();
    TQ8ExamAnswerList(const TQ8ExamAnswerList &) = delete;
    TQ8ExamAnswerList &operator=(const TQ8ExamAnswerList &) = delete;

    // A new answer: cleared, DataLevel 1.
    TQ8ExamAnswer *Add();
    void Clear();
    int Count() const { return int(m_items.size()); }
    TQ8ExamAnswer *Items(int index) const { return m_items.at(size_t(index)); }
    auto begin() const { return RecordIterator(m_items.begin()); }
    auto end() const { return RecordIterator(m_items.end()); }

    // The first answer of the question and student (and of the activity unless
    // activityId is 0). A found one counts a re-answer; a missing one is added.
    TQ8ExamAnswer *FindOrAdd(int activityId, int questionId, int studentId);
    TQ8ExamAnswer *Find(int activityId, int questionId, int studentId) const;

    // Sum of Score over the student's right answers; -1 when the student has no answer.
    double StudentScore(int studentId) const;
    // Answers with a non-empty Answer text.
    int AnsweredCount(int studentId) const;
    int QuestionAnsweredCount(int activityId, int questionId) const;
    int ModifiedCount() const;

    bool IsModified() const;
    // keep false clears Modified only on answers the last database save wrote, or on all
    // while the offline data file is being written.
    void ClearModified(bool keep);
    bool HasPendingUpload() const;
    void PrepareUpload(bool on);

    // Ini containers: ItemCount and section + "Item" + i. The database container loads
    // from the rows of its current section and saves the modified answers in batches.
    void LoadFromIni(IniFile &ini, const QString &section);
    void SaveToIni(IniFile &ini, const QString &section);
    // What a database save of the answers changes, the count of uploaded answers included.
    void KeepSaveState(SaveSnapshot &snapshot);

private:
    const SignedInTeacher *m_teacher = nullptr;
    const AnswerSaveHook *m_saveHook = nullptr;
    RecordArena<TQ8ExamAnswer> m_answers; // owns them
    std::vector<TQ8ExamAnswer *> m_items;
};
