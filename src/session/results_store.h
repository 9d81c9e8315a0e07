#pragma once

#include <QString>

class TOracleSession;
class TQ8ExamActivity;
class TQ8User;

// Where a session keeps the results of its activity. A save either stores everything
// pending or throws LecternError with the teacher's text, leaving the records pending.
class ResultsStore
{
public:
    virtual ~ResultsStore() = default;
    virtual void Save(TQ8ExamActivity &activity) = 0;
};

// A roll call of a class on its own records no activity.
class NoResults final : public ResultsStore
{
public:
    void Save(TQ8ExamActivity &) override {}
};

// Offline: the teacher's data file, which holds the sheet and with it the activity.
class DataFileResults final : public ResultsStore
{
public:
    // folder as TQ8User::SaveToFile takes it (empty: where the teacher's file lies).
    DataFileResults(TQ8User &user, QString folder) : m_user(user), m_folder(std::move(folder)) { }
    void Save(TQ8ExamActivity &activity) override;

private:
    TQ8User &m_user;
    const QString m_folder;
};

// Online: the school database, in one unit of work that is committed or rolled back whole.
class DatabaseResults final : public ResultsStore
{
public:
    explicit DatabaseResults(TOracleSession &session) : m_session(session) { }
    void Save(TQ8ExamActivity &activity) override;

private:
    TOracleSession &m_session;
};
