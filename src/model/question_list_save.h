#pragma once

#include <memory>
#include <set>
#include <vector>

class TOraDBIniFile;
class TQ8ExamQuestion;

// One database save of a question list. Moves the PID of sub-questions to their parent's
// new id: in memory before they are sent, and by saving them again when they were sent
// before their parent got its id. Within one batch the server moves them itself. The list
// keeps what its questions had pending and puts it back when the save fails.
class QuestionListSave
{
public:
    QuestionListSave(TOraDBIniFile &db, const std::vector<std::unique_ptr<TQ8ExamQuestion>> &items,
                     const std::vector<std::unique_ptr<TQ8ExamQuestion>> &deleted);

    void Run();

private:
    void sendBatch(std::vector<TQ8ExamQuestion *> &batch);
    void saveOne(TQ8ExamQuestion *question);
    void followNewId(int temporaryId, int newId);

    TOraDBIniFile &m_db;
    std::vector<TQ8ExamQuestion *> m_items;
    std::vector<TQ8ExamQuestion *> m_deleted;
    std::set<TQ8ExamQuestion *> m_written;
    std::vector<TQ8ExamQuestion *> m_writeAgain;
};
