/*
 * Keeps at most one comment per student, looking the student up in list order before creating one.
 */
#include "model/exam_comment.h"

TQ8ExamComment *ExamCommentList::FindOrAdd(int studentId)
{
    if (TQ8ExamComment *comment = Find(studentId))
        return comment;
    auto comment = std::make_unique<TQ8ExamComment>();
    comment->StudentId = studentId;
    // The new comment starts with IsNew set, no text and score 0.
    return m_items.emplace_back(std::move(comment)).get();
}

TQ8ExamComment *ExamCommentList::Find(int studentId) const
{
    for (const auto &comment : m_items)
        if (comment->StudentId == studentId)
            return comment.get();
    return nullptr;
}
