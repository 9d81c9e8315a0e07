#pragma once

#include <QtGlobal>

#include <memory>
#include <set>
#include <vector>

class TOraDBIniFile;
class TQ8ExamQuestion;

// One database save of a question list. Keeps what each question had pending so that a
// failed save leaves the records as they were (the caller rolls back), and moves the
// PID of sub-questions to their parent's new id: in memory before they are sent, and
// by saving them again when they were sent before their parent got its id. Within one
// batch the server moves them itself.
class QuestionListSave
{
public:
    QuestionListSave(TOraDBIniFile &db, const std::vector<std::unique_ptr<TQ8ExamQuestion>> &items,
                     const std::vector<std::unique_ptr<TQ8ExamQuestion>> &deleted);

    void Run();

private:
    struct Pending
    {
        TQ8ExamQuestion *question = nullptr;
        int id = 0;
        quint8 dataLevel = 0;
        int pid = 0;
    };

    void runAll();
    void sendBatch(std::vector<TQ8ExamQuestion *> &batch);
    void saveOne(TQ8ExamQuestion *question);
    void followNewId(int temporaryId, int newId);
    void restore();

    TOraDBIniFile &m_db;
    std::vector<TQ8ExamQuestion *> m_items;
    std::vector<TQ8ExamQuestion *> m_deleted;
    std::vector<Pending> m_pending;
    std::set<TQ8ExamQuestion *> m_written;
    std::vector<TQ8ExamQuestion *> m_writeAgain;
};
