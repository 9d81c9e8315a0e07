/*
 * Every method takes the list's mutex, so the threads that add items and the sending loop see one
 * consistent queue, and Items hands out a copy. A replacing item removes earlier replacing items
 * of its kind and joins the back. So at most one replacing item per kind waits at a time.
 */
#include "devices/udp/udp_data_cmd_list.h"

#include <QMutexLocker>

void TQ8UdpDataCmdList::Enqueue(TQ8UdpDataCmd item)
{
    const QMutexLocker locker(&m_lock);
    if (item.Replace) {
        m_items.removeIf([&](const TQ8UdpDataCmd &queued) {
            return queued.Replace && queued.Kind == item.Kind;
        });
    }
    m_items.append(std::move(item));
}

std::optional<TQ8UdpDataCmd> TQ8UdpDataCmdList::TakeFirst()
{
    const QMutexLocker locker(&m_lock);
    if (m_items.isEmpty())
        return std::nullopt;
    return m_items.takeFirst();
}

qsizetype TQ8UdpDataCmdList::Count() const
{
    const QMutexLocker locker(&m_lock);
    return m_items.size();
}

QList<TQ8UdpDataCmd> TQ8UdpDataCmdList::Items() const
{
    const QMutexLocker locker(&m_lock);
    return m_items;
}
