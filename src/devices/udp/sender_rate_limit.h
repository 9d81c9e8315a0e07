#pragma once

#include <QHash>
#include <QString>

// Caps what one sender (an address, a terminal id) may send per second. The excess is
// dropped; the first drop of a sender in each second writes one log line, so that a flood
// costs the log a line a second instead of a line a packet. Memory stays bounded however
// many senders there are: senders quiet for a second are forgotten when the table fills.
class SenderRateLimit
{
public:
    static constexpr int kIntervalMs = 1000;
    static constexpr qsizetype kMaxSenders = 4096;

    // what names the kind of sender in the log line ("UDP地址", "终端").
    SenderRateLimit(int perInterval, QString what);

    // Counts one message of the sender at the monotonic time; false when it is one too many.
    bool Allow(const QString &sender, qint64 nowMs);
    void Clear() { m_senders.clear(); }

private:
    struct Window
    {
        qint64 startMs = 0;
        int count = 0;
    };

    void forgetQuietSenders(qint64 nowMs);

    const int m_perInterval;
    const QString m_what;
    QHash<QString, Window> m_senders;
};
