#pragma once

#include <QtGlobal>

#include <map>
#include <memory>

class ResultSet;

// The session's open cursors: results whose rows did not all fit the statement's answer.
class CursorTable
{
public:
    static constexpr int kMaxCursors = 256;

    CursorTable();
    ~CursorTable();

    // Throws LecternError when kMaxCursors are open.
    void ensureRoom() const;
    qint64 open(std::unique_ptr<ResultSet> result);
    // Throws LecternError for a handle that is not open.
    ResultSet &find(qint64 handle);
    // Closing a cursor that is already closed does nothing.
    void close(qint64 handle);
    void clear();

private:
    std::map<qint64, std::unique_ptr<ResultSet>> m_cursors;
    qint64 m_nextHandle = 1;
};
