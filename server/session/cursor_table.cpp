/*
 * Owns the session's open result sets under handles that rise from 1 and are never reused, so a
 * closed handle stays invalid. open and find throw LecternError with ORA- text when the table is
 * full or the handle is unknown.
 */
#include "server/session/cursor_table.h"

#include "core/lectern_error.h"
#include "server/session/result_set.h"

using namespace Qt::Literals::StringLiterals;

CursorTable::CursorTable() = default;
CursorTable::~CursorTable() = default;

void CursorTable::ensureRoom() const
{
    if (m_cursors.size() >= kMaxCursors)
        throw LecternError(u"ORA-01000: maximum open cursors exceeded"_s);
}

qint64 CursorTable::open(std::unique_ptr<ResultSet> result)
{
    // A full table refuses before a handle is taken, so the counter does not move.
    ensureRoom();
    const qint64 handle = m_nextHandle++;
    m_cursors.emplace(handle, std::move(result));
    return handle;
}

ResultSet &CursorTable::find(qint64 handle)
{
    const auto it = m_cursors.find(handle);
    if (it == m_cursors.end())
        throw LecternError(u"ORA-01001: invalid cursor"_s);
    return *it->second;
}

void CursorTable::close(qint64 handle)
{
    m_cursors.erase(handle);
}

void CursorTable::clear()
{
    m_cursors.clear();
}
