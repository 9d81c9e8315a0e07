#pragma once

#include "core/ole_date.h"

#include <QMutex>
#include <QString>

#include <atomic>
#include <deque>
#include <vector>

class IniFile;
class TOracleSession;

// One line of the program's log as the school's server keeps it centrally.
class TQ8Log
{
public:
    // What the program's log makes: records of its own lines.
    static constexpr quint8 kLoggedLine = 1;

    virtual ~TQ8Log() = default;

    virtual void Clear();
    // No source clears.
    virtual void Assign(const TQ8Log *source);
    // Each key read with the current value as its default.
    virtual void LoadFromIni(IniFile &ini, const QString &section);
    virtual void SaveToIni(IniFile &ini, const QString &section);

    int Id = 0;
    QString Message;
    int Creator = 0;
    OleDate CreateDate;
    quint8 DataStatus = 0;
};

// The log lines that have not reached the school's server yet. Every thread that logs adds
// to it; a flush sends them in the server's own transaction, and what cannot go up waits in
// a spool file (a binary ini container) for the next flush, also of a later run. The list
// and the spool are bounded: beyond the bound the oldest lines are dropped, and a spool
// file that is larger is not read.
class TQ8LogList
{
public:
    static constexpr qint64 kMaxSpoolBytes = 4 * 1024 * 1024;
    static constexpr int kMaxRecords = 20'000;
    // Longer lines are cut: the server's log text holds this many characters.
    static constexpr int kMaxMessageChars = 2000;
    // Lines per upload call, each its own request and transaction.
    static constexpr int kUploadBatch = 500;

    // spoolPath: the program's path with the extension ".q8log".
    explicit TQ8LogList(QString spoolPath);
    ~TQ8LogList();
    TQ8LogList(const TQ8LogList &) = delete;
    TQ8LogList &operator=(const TQ8LogList &) = delete;

    // The teacher whose id new records carry; 0 when nobody is signed in.
    void setCreator(int userId) { m_creator = userId; }

    // A record of a logged line. Loads the spool on first use; never throws.
    void AddClientRecord(OleDate stamp, const QString &text);
    // Sends every record through the session (when connected and its token is free within
    // 100 ms) and forgets them and the spool; what did not go up is written to the spool.
    // Never throws.
    void Flush(TOracleSession &session);

    int Count() const;
    std::vector<TQ8Log> Records() const;
    QString SpoolPath() const { return m_spoolPath; }

private:
    void loadSpoolLocked();
    void appendLocked(TQ8Log record);
    // The spool's bytes; the oldest records are dropped until they fit kMaxSpoolBytes.
    QByteArray spoolBytesLocked();
    void writeSpool(const QByteArray &bytes) const;
    // Uploads the records from the oldest up to the one numbered last; false when one did not go up.
    bool upload(TOracleSession &session, const std::vector<TQ8Log> &records, quint64 last);

    // Serialises the flushes: a record goes up once, and spools are written in order.
    QMutex m_flushMutex;

    mutable QMutex m_mutex; // guards the members below
    const QString m_spoolPath;
    std::deque<TQ8Log> m_items;
    quint64 m_firstNumber = 0; // the running number of m_items.front()
    bool m_spoolLoaded = false;
    std::atomic<int> m_creator = 0;
};
