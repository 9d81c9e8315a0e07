/*
 * Counts each sender in fixed one-second windows. A window opens at the sender's first message and
 * is replaced by the first message that arrives a full interval or more later.
 */
#include "devices/udp/sender_rate_limit.h"

#include "core/diagnostic_log.h"

using namespace Qt::Literals::StringLiterals;

SenderRateLimit::SenderRateLimit(int perInterval, QString what) : m_perInterval(perInterval), m_what(std::move(what))
{
}

bool SenderRateLimit::Allow(const QString &sender, qint64 nowMs)
{
    auto found = m_senders.find(sender);
    if (found == m_senders.end()) {
        if (m_senders.size() >= kMaxSenders)
            forgetQuietSenders(nowMs);
        found = m_senders.insert(sender, {nowMs, 0});
    }
    Window &window = *found;
    // Example with a cap of 20: messages 1 to 20 between 0 and 900 ms pass. The 21st is refused
    // and logged, and the 22nd is refused silently. A message at 1000 ms opens a new window.
    if (nowMs - window.startMs >= kIntervalMs)
        window = {nowMs, 0};
    if (++window.count <= m_perInterval)
        return true;
    if (window.count == m_perInterval + 1)
        WriteLog(m_what + sender.left(64) + u"每秒超过"_s + QString::number(m_perInterval) +
                 u"个请求，本秒内多余的请求被丢弃"_s);
    return false;
}

void SenderRateLimit::forgetQuietSenders(qint64 nowMs)
{
    // This runs only when an unknown sender arrives at a full table. Dropping senders whose window
    // has expired loses nothing, since their next message would reset the window anyway.
    m_senders.removeIf([nowMs](const auto &entry) { return nowMs - entry.value().startMs >= kIntervalMs; });
    // Every sender spoke within the second: start afresh rather than grow.
    if (m_senders.size() >= kMaxSenders)
        m_senders.clear();
}
