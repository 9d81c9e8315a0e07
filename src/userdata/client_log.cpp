/*
 * Keeps the client's log records in a bounded deque guarded by m_mutex, uploads them in batches
 * through SessionOperations, and writes whatever fails to a spool file for a later flush. Each
 * record has an implicit running number: m_firstNumber is the number of the front, so every
 * removal from the front, whether for the bound or after an upload, advances it. The spool is read
 * once, lazily, at the first add or flush, before any record of this run is appended. m_flushMutex
 * serialises whole flushes, while m_mutex is held only around deque access, so logging threads are
 * not blocked during an upload.
 */
#include "userdata/client_log.h"

#include "core/gbk.h"
#include "core/ini_file.h"
#include "core/lectern_error.h"
#include "storage/binary_ini_file.h"
#include "storage/session_operations.h"

#include <QBuffer>
#include <QFile>
#include <QLocale>
#include <QSaveFile>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// Count is kept in the list section, and each record in the item section with its index appended.
const QString kListSection = u"Q8Logs"_s;
const QString kItemSection = u"Q8Logs_Items"_s;

// Bytes of one record in the spool: Id, Message length, Creator, CreateDate, DataStatus,
// and the message's GBK bytes.
constexpr qint64 kRecordFixedBytes = 4 + 4 + 4 + 8 + 4;

// Used only to decide how many of the oldest records must go before the spool fits; the bytes
// actually written come from TBinaryIniFile.
qint64 spoolSize(const TQ8Log &record)
{
    return kRecordFixedBytes + Gbk::encode(record.Message).size();
}

// The server gets each line as one text: the system locale's short date, the time as hh:mm:ss,
// then the trimmed message. The creator travels separately.
QString uploadText(const TQ8Log &record)
{
    const QDateTime time = record.CreateDate.toDateTime();
    const QLocale locale = QLocale::system();
    return locale.toString(time.date(), QLocale::ShortFormat) + u' ' + time.time().toString(u"hh:mm:ss"_s) + u' '
           + record.Message.trimmed();
}

} // namespace

void TQ8Log::Clear()
{
    Id = 0;
    Message.clear();
    Creator = 0;
    CreateDate = {};
    DataStatus = 0;
}

void TQ8Log::Assign(const TQ8Log *source)
{
    if (!source) {
        Clear();
        return;
    }
    Id = source->Id;
    Message = source->Message;
    Creator = source->Creator;
    CreateDate = source->CreateDate;
    DataStatus = source->DataStatus;
}

void TQ8Log::LoadFromIni(IniFile &ini, const QString &section)
{
    Id = ini.ReadInteger(section, u"Id"_s, Id);
    Message = ini.ReadString(section, u"Message"_s, Message);
    Creator = ini.ReadInteger(section, u"Creator"_s, Creator);
    CreateDate = ini.ReadDateTime(section, u"CreateDate"_s, CreateDate);
    // Stored as an integer and narrowed to 8 bits on read, so a stored 300 reads back as 44.
    DataStatus = quint8(ini.ReadInteger(section, u"DataStatus"_s, DataStatus));
}

void TQ8Log::SaveToIni(IniFile &ini, const QString &section)
{
    ini.WriteInteger(section, u"Id"_s, Id);
    ini.WriteString(section, u"Message"_s, Message);
    ini.WriteInteger(section, u"Creator"_s, Creator);
    ini.WriteDateTime(section, u"CreateDate"_s, CreateDate);
    ini.WriteInteger(section, u"DataStatus"_s, DataStatus);
}

TQ8LogList::TQ8LogList(QString spoolPath) : m_spoolPath(std::move(spoolPath)) {}

TQ8LogList::~TQ8LogList() = default;

void TQ8LogList::AddClientRecord(OleDate stamp, const QString &text)
{
    TQ8Log record;
    // Cut before the lock is taken: a 2500-character text keeps its first 2000 characters.
    record.Message = text.left(kMaxMessageChars);
    record.Creator = m_creator;
    record.CreateDate = stamp;
    record.DataStatus = TQ8Log::kLoggedLine;
    const QMutexLocker lock(&m_mutex);
    // Loading before the append puts the earlier run's records in front of this run's, in their
    // order.
    loadSpoolLocked();
    appendLocked(std::move(record));
}

void TQ8LogList::appendLocked(TQ8Log record)
{
    m_items.push_back(std::move(record));
    // Each record dropped from the front advances m_firstNumber, so the numbers of the remaining
    // records stay right for an upload in progress. With 20 000 records held, the next push drops
    // the front, and the front's number goes up by one.
    while (int(m_items.size()) > kMaxRecords) {
        m_items.pop_front();
        ++m_firstNumber;
    }
}

// A spool of an earlier run is read once, before the first record of this run; a damaged
// one gives what it holds before the damage, one beyond the bound nothing (it is replaced
// at the next flush).
void TQ8LogList::loadSpoolLocked()
{
    if (m_spoolLoaded)
        return;
    // Set before the read, so a missing, oversized or damaged spool is not tried again during this
    // run.
    m_spoolLoaded = true;
    QFile file(m_spoolPath);
    if (file.size() > kMaxSpoolBytes || !file.open(QIODevice::ReadOnly))
        return;
    QByteArray bytes = file.read(kMaxSpoolBytes);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    std::vector<TQ8Log> loaded;
    try {
        TBinaryIniFile ini(buffer);
        // The count comes from the file and is capped by how many 24-byte records the bytes could
        // hold. A corrupt count of millions in a 2400-byte spool reads at most 100 sections.
        const qint64 count = std::min<qint64>(ini.ReadInteger(kListSection, u"Count"_s, 0),
                                              bytes.size() / kRecordFixedBytes);
        for (qint64 n = 0; n < count; ++n) {
            TQ8Log record;
            record.LoadFromIni(ini, kItemSection + QString::number(n));
            loaded.push_back(std::move(record));
        }
    } catch (const LecternError &) {
        // The records before the damage are kept.
    }
    // Appended only after the parse and through appendLocked, so the bound applies and the oldest
    // loaded records drop first.
    for (TQ8Log &record : loaded)
        appendLocked(std::move(record));
}

int TQ8LogList::Count() const
{
    const QMutexLocker lock(&m_mutex);
    return int(m_items.size());
}

std::vector<TQ8Log> TQ8LogList::Records() const
{
    const QMutexLocker lock(&m_mutex);
    return {m_items.begin(), m_items.end()};
}

void TQ8LogList::Flush(TOracleSession &session)
{
    // Held for the whole flush, upload included, so a second flush waits and cannot send the same
    // records again.
    const QMutexLocker flushing(&m_flushMutex);
    std::vector<TQ8Log> records;
    quint64 last = 0;
    {
        const QMutexLocker lock(&m_mutex);
        loadSpoolLocked();
        if (m_items.empty())
            return;
        // A snapshot is sent; records added during the upload stay in m_items for the next flush.
        records.assign(m_items.begin(), m_items.end());
        // The running number of the newest record in the snapshot: a front numbered 40 with 10
        // items gives 49.
        last = m_firstNumber + m_items.size() - 1;
    }
    const bool sent = upload(session, records, last);
    QByteArray spool;
    {
        const QMutexLocker lock(&m_mutex);
        // Only the records the upload did not remove are left; they are serialised under the lock,
        // and the file is written after the lock is released.
        if (!sent)
            spool = spoolBytesLocked();
    }
    if (sent)
        QFile::remove(m_spoolPath);
    else
        writeSpool(spool);
}

bool TQ8LogList::upload(TOracleSession &session, const std::vector<TQ8Log> &records, quint64 last)
{
    // The running number of records[0]: last 49 with 10 records gives 40.
    const quint64 first = last + 1 - records.size();
    // With 1200 records this makes three calls, of 500, 500 and 200 lines.
    for (size_t start = 0; start < records.size(); start += kUploadBatch) {
        const size_t end = std::min(records.size(), start + kUploadBatch);
        QStringList texts;
        QList<qint64> creators;
        for (size_t i = start; i < end; ++i) {
            texts.append(uploadText(records[i]));
            creators.append(records[i].Creator);
        }
        try {
            // A false result or an exception stops at that batch; batches sent before it were
            // already removed from m_items and stay removed.
            if (!SessionOperations(session).UploadClientLog(texts, creators))
                return false;
        } catch (const LecternError &) {
            return false;
        }
        // Records added meanwhile stay; those dropped meanwhile for the bound are gone already.
        const QMutexLocker lock(&m_mutex);
        // For first 40 and end 500, every record numbered 40 to 539 has gone up.
        const quint64 sentUpTo = first + end; // one past the last record sent
        // Pops by number, not by count, so records already dropped for the bound (which advanced
        // m_firstNumber) are not counted twice, and records added at the back are left alone.
        while (!m_items.empty() && m_firstNumber < sentUpTo) {
            m_items.pop_front();
            ++m_firstNumber;
        }
    }
    return true;
}

QByteArray TQ8LogList::spoolBytesLocked()
{
    // Starts with 4 bytes allowed for the Count entry.
    qint64 total = 4;
    for (const TQ8Log &record : m_items)
        total += spoolSize(record);
    // Trims the deque itself and not just the copy, so memory and spool agree and m_firstNumber
    // stays right.
    while (total > kMaxSpoolBytes && !m_items.empty()) {
        total -= spoolSize(m_items.front());
        m_items.pop_front();
        ++m_firstNumber;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    TBinaryIniFile ini(buffer);
    ini.WriteInteger(kListSection, u"Count"_s, int(m_items.size()));
    int n = 0;
    for (TQ8Log &record : m_items)
        record.SaveToIni(ini, kItemSection + QString::number(n++));
    return bytes;
}

void TQ8LogList::writeSpool(const QByteArray &bytes) const
{
    // QSaveFile replaces the spool only on commit, so a failed open or a short write leaves the
    // previous spool as it was.
    QSaveFile file(m_spoolPath);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size())
        file.commit();
}
