#pragma once

#include "model/question_columns.h"

class TQ8ExamAnswer;

// The binds of an answer's write statement ("answers.save", and per row "answers.batch").
namespace AnswerColumns {

inline const QString kIdOutput = QStringLiteral("res_id");
inline constexpr int kMemoMaxBytes = 2000;

// Without an answer: the same names with null values, a row the server skips.
QuestionBinds row(const TQ8ExamAnswer *answer);

} // namespace AnswerColumns
