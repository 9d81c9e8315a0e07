#pragma once

#include <QtGlobal>

// The pending database operation every record of the teaching data carries.
namespace DataLevel {

inline constexpr quint8 Stored = 0;      // stored, unchanged since load or save: update when modified
inline constexpr quint8 New = 1;         // insert with a new id from the table's sequence
inline constexpr quint8 Changed = 2;     // update
inline constexpr quint8 Deleted = 3;     // lock the row and mark it deleted
inline constexpr quint8 NewDeleted = 4;  // new and then deleted: nothing to do (groups only)

// The database column of a live row, and of a deleted one.
inline constexpr int kLiveRow = 0;
inline constexpr int kDeletedRow = -1;

// After a successful save new and changed records are stored; deleted ones stay deleted.
inline constexpr quint8 afterSave(quint8 level)
{
    return level == New || level == Changed ? Stored : level;
}

} // namespace DataLevel
