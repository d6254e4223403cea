/*
 * Keeps a sliding window of uids; a repeat does not renew its uid's age.
 */
#include "relayd/recentuids.h"

namespace bus {

bool RecentUids::isNew(const QString &uid)
{
    if (m_seen.contains(uid))
        return false;
    if (m_order.size() == Capacity)
        m_seen.remove(m_order.dequeue());
    m_seen.insert(uid);
    m_order.enqueue(uid);
    return true;
}

} // namespace bus
