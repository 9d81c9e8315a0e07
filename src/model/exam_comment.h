#pragma once

#include "model/record_iterator.h"

#include <QString>

#include <memory>
#include <vector>

// A comment, with a score, that one student gives on a question or on an answer. Comments
// live only in memory: the session fills them from the students' score messages.
class TQ8ExamComment
{
public:
    int StudentId = 0; // the commenting student; the key within a list
    double Score = 0;
    QString Text;
    bool IsNew = true;
};

// The comments of one question or one answer, at most one per student.
class ExamCommentList
{
public:
    ExamCommentList() = default;
    ExamCommentList(const ExamCommentList &) = delete;
    ExamCommentList &operator=(const ExamCommentList &) = delete;

    // The student's comment, created when missing.
    TQ8ExamComment *FindOrAdd(int studentId);
    TQ8ExamComment *Find(int studentId) const;

    int Count() const { return int(m_items.size()); }
    TQ8ExamComment *Items(int index) const { return m_items.at(size_t(index)).get(); }
    auto begin() const { return RecordIterator(m_items.begin()); }
    auto end() const { return RecordIterator(m_items.end()); }
    void Clear() { m_items.clear(); }

private:
    std::vector<std::unique_ptr<TQ8ExamComment>> m_items;
};
