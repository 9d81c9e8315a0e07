#pragma once

#include "devices/terminal_connection.h"

#include <QHash>
#include <QMutex>
#include <QString>

#include <optional>
#include <unordered_map>
#include <vector>

// One network terminal (tablet or phone) that identified itself to the terminal service.
struct TQ8CDevice
{
    QString Key;  // the terminal's id
    QString Host; // the access-point text the terminal reported
    int GroupIndex = 0;
    int PageIndex = 0;
    TerminalConnection Connection; // none for a terminal talking over UDP
    qint64 LastSeenMs = 0;         // of its last registration
};

// The terminals of a roster. Each one gets a delivery page (terminals of one page share a
// time slot for talking to the program) and a connection group (broadcasts over TCP go out
// one group at a time). Requests arrive from network threads: every operation takes the lock.
//
// The registry is bounded: when a new terminal would pass kMaxTerminals, terminals silent
// for kSilenceMs go first, then the one silent longest. Clear ends the activity's list.
class TerminalRegistry
{
public:
    static constexpr int kDefaultPageSize = 10;
    static constexpr int kDefaultGroupSize = 60;
    static constexpr qsizetype kMaxTerminals = 2048;
    static constexpr qint64 kSilenceMs = 10 * 60 * 1000;

    // Page and group sizes below 1 count as 1.
    void SetSizes(int pageSize, int groupSize);
    int PageSize() const;

    // Finds the terminal by key or appends it; stores host and connection and computes its
    // page and group (a terminal that comes again from the same access point keeps its
    // group, so that every answer costs no count over all terminals). A connection without a
    // record of its own yet keeps a copy of this one, so that it stays in its group when the
    // terminal later reconnects. nowMs is the time of the registration.
    TQ8CDevice RegisterTerminal(const QString &key, const QString &host, TerminalConnection connection,
                                qint64 nowMs);
    // The group of the terminal registered with that connection.
    std::optional<int> GroupIndexOf(TerminalConnection connection) const;
    // The group of the record attached to the connection, else GroupIndexOf.
    std::optional<int> ConnectionGroup(TerminalConnection connection) const;
    std::optional<int> FindPageIndex(const QString &key) const;
    int Count() const;
    int HighestGroupIndex() const;
    // A closed connection: its attached record goes and no terminal refers to it any more.
    void ForgetConnection(TerminalConnection connection);
    void Clear();

private:
    // Makes room for one more terminal; under the lock.
    void makeRoom(qint64 nowMs);

    mutable QMutex m_lock;
    std::vector<TQ8CDevice> m_devices;
    QHash<QString, size_t> m_positions; // by key
    std::unordered_map<TerminalConnection, TQ8CDevice> m_attached; // by connection
    int m_highestGroupIndex = 0;
    int m_pageSize = kDefaultPageSize;
    int m_groupSize = kDefaultGroupSize;
};
