/*
 * Maintains a bounded terminal list behind one mutex, with a key-to-position hash into the device
 * vector and separate copies of the records attached to connections. RegisterTerminal is the only
 * method that adds terminals and assigns pages and groups. When the list is full it first calls
 * makeRoom, which evicts terminals and rebuilds the positions. A terminal's page comes from its
 * position, and its group from how many earlier terminals share its host.
 */
#include "model/terminal_registry.h"

#include <QMutexLocker>

#include <algorithm>

// Existing pages and groups are not recomputed here. A page follows the new size at the terminal's
// next registration, and a group changes only when the terminal is new or changes host.
void TerminalRegistry::SetSizes(int pageSize, int groupSize)
{
    QMutexLocker lock(&m_lock);
    m_pageSize = std::max(1, pageSize);
    m_groupSize = std::max(1, groupSize);
}

int TerminalRegistry::PageSize() const
{
    QMutexLocker lock(&m_lock);
    return m_pageSize;
}

TQ8CDevice TerminalRegistry::RegisterTerminal(const QString &key, const QString &host, TerminalConnection connection,
                                              qint64 nowMs)
{
    QMutexLocker lock(&m_lock);
    auto found = m_positions.constFind(key);
    const bool added = found == m_positions.cend();
    if (added) {
        // Room is made before the position is taken, since makeRoom shifts positions and rebuilds
        // the hash.
        if (qsizetype(m_devices.size()) >= kMaxTerminals)
            makeRoom(nowMs);
        // The new terminal's position is the vector size before the append.
        found = m_positions.insert(key, m_devices.size());
        m_devices.push_back(TQ8CDevice{key});
    }
    const size_t position = *found;
    TQ8CDevice &device = m_devices[position];
    if (added || device.Host != host) {
        device.Host = host;
        // Counts this terminal and the earlier ones on the same host: with group size 60, the 61st
        // terminal gives (61-1)/60 = group 1.
        const auto sameHost = std::count_if(m_devices.begin(), m_devices.begin() + qsizetype(position) + 1,
                                            [&](const TQ8CDevice &d) { return d.Host == host; });
        // Counted from one: the first m_groupSize terminals of an access point make group 0.
        device.GroupIndex = int((sameHost - 1) / m_groupSize);
        // This value only grows; Clear is the only reset.
        m_highestGroupIndex = std::max(m_highestGroupIndex, device.GroupIndex);
    }
    device.Connection = connection;
    device.LastSeenMs = nowMs;
    // Recomputed at every registration because an eviction may have moved the terminal: position
    // 23 with page size 10 is page 2.
    device.PageIndex = int(position / size_t(m_pageSize));
    if (!connection.IsNone())
        m_attached.try_emplace(connection, device);
    return device;
}

void TerminalRegistry::makeRoom(qint64 nowMs)
{
    // Terminals silent for kSilenceMs or more go first. If the list is still full, the single
    // longest-silent terminal is dropped, the first of any equals.
    std::erase_if(m_devices, [nowMs](const TQ8CDevice &device) { return nowMs - device.LastSeenMs >= kSilenceMs; });
    if (qsizetype(m_devices.size()) >= kMaxTerminals) {
        const auto quietest = std::min_element(m_devices.begin(), m_devices.end(), [](const auto &a, const auto &b) {
            return a.LastSeenMs < b.LastSeenMs;
        });
        m_devices.erase(quietest);
    }
    // Erasing shifts positions, so the hash is rebuilt. The stored PageIndex of a moved terminal
    // stays as it was until it registers again, and attached copies are kept.
    m_positions.clear();
    for (size_t position = 0; position < m_devices.size(); ++position)
        m_positions.insert(m_devices[position].Key, position);
}

std::optional<int> TerminalRegistry::GroupIndexOf(TerminalConnection connection) const
{
    QMutexLocker lock(&m_lock);
    // A none connection matches nothing, so terminals without a connection have no group here.
    for (const TQ8CDevice &device : m_devices)
        if (!connection.IsNone() && device.Connection == connection)
            return device.GroupIndex;
    return std::nullopt;
}

std::optional<int> TerminalRegistry::ConnectionGroup(TerminalConnection connection) const
{
    {
        // The lock is released before the fallback, since GroupIndexOf takes the same
        // non-recursive mutex.
        QMutexLocker lock(&m_lock);
        const auto attached = m_attached.find(connection);
        if (attached != m_attached.end())
            return attached->second.GroupIndex;
    }
    return GroupIndexOf(connection);
}

std::optional<int> TerminalRegistry::FindPageIndex(const QString &key) const
{
    QMutexLocker lock(&m_lock);
    const auto found = m_positions.constFind(key);
    if (found == m_positions.cend())
        return std::nullopt;
    // The page stored at the terminal's last registration.
    return m_devices[*found].PageIndex;
}

int TerminalRegistry::Count() const
{
    QMutexLocker lock(&m_lock);
    return int(m_devices.size());
}

int TerminalRegistry::HighestGroupIndex() const
{
    QMutexLocker lock(&m_lock);
    return m_highestGroupIndex;
}

void TerminalRegistry::ForgetConnection(TerminalConnection connection)
{
    QMutexLocker lock(&m_lock);
    m_attached.erase(connection);
    // Terminals keep their records but lose the connection, so GroupIndexOf no longer finds them
    // by it.
    for (TQ8CDevice &device : m_devices)
        if (device.Connection == connection)
            device.Connection = {};
}

void TerminalRegistry::Clear()
{
    QMutexLocker lock(&m_lock);
    m_devices.clear();
    m_positions.clear();
    m_attached.clear();
    // Page and group sizes survive a Clear.
    m_highestGroupIndex = 0;
}
