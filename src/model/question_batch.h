#pragma once

#include <QString>

#include <utility>
#include <vector>

class TOraDBIniFile;
class TQ8ExamQuestion;

// Saves up to kMaxRows sheet questions in one statement of array binds, each row naming
// its question's teacher. A single question is padded with an all-null row, which the
// server skips, because the server answers the ids as an array only for two rows or more.
class QuestionBatch
{
public:
    static constexpr int kMaxRows = 20;
    static inline const QString kStatement = QStringLiteral("questions.batch");

    // The temporary id and the new id of each inserted question.
    using NewIds = std::vector<std::pair<int, int>>;

    // On success every question with a returned id is stored and SavedInBatch; on a
    // failure nothing in the questions but their normalised texts has changed.
    static NewIds Send(TOraDBIniFile &db, const std::vector<TQ8ExamQuestion *> &questions);
};
