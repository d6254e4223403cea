/*
 * Keeps two separate histories of command uids: a first-in, first-out window for isNew(), and a
 * list in order of last sight, with a hash into it, for take(). A uid that take() reports as New
 * stays in hand until done() or failed() is called for it. Nothing is locked here, so callers must
 * not overlap.
 */
#include "relayd/takencommands.h"

#include <QDebug>

namespace bus {

TakenCommands::TakenCommands()
{
    m_clock.start();
}

bool TakenCommands::isNew(const QString &uid)
{
    if (m_plainSeen.contains(uid))
        return false;
    // A repeat does not renew its uid's place: after 4096 other new uids the first one counts as
    // new again.
    if (m_plainOrder.size() == PlainCapacity)
        m_plainSeen.remove(m_plainOrder.dequeue());
    m_plainSeen.insert(uid);
    m_plainOrder.enqueue(uid);
    return true;
}

TakenCommands::Seen TakenCommands::take(const QString &uid)
{
    const qint64 now = m_clock.elapsed();
    const auto found = m_byUid.constFind(uid);
    if (found != m_byUid.constEnd()) {
        const Order::iterator entry = *found;
        entry->lastSeenMs = now;
        // splice() moves the node without invalidating iterators, so the one held in m_byUid stays
        // good.
        m_confirmed.splice(m_confirmed.end(), m_confirmed, entry);
        return entry->done ? Seen::Done : Seen::InHand;
    }
    m_confirmed.push_back({uid, false, now});
    m_byUid.insert(uid, std::prev(m_confirmed.end()));
    prune();
    return Seen::New;
}

void TakenCommands::done(const QString &uid)
{
    const auto found = m_byUid.constFind(uid);
    if (found != m_byUid.constEnd())
        (*found)->done = true;
}

void TakenCommands::failed(const QString &uid)
{
    const auto found = m_byUid.find(uid);
    if (found == m_byUid.end())
        return;
    m_confirmed.erase(*found);
    m_byUid.erase(found);
}

void TakenCommands::prune()
{
    const qint64 now = m_clock.elapsed();
    while (!m_confirmed.empty()) {
        const Entry &oldest = m_confirmed.front();
        const bool over = int(m_confirmed.size()) > ConfirmedCapacity;
        // Over capacity the front entry goes even when it is still in hand; otherwise only a done
        // one goes.
        if (!over && !(oldest.done && now - oldest.lastSeenMs > DoneLifetimeMs))
            return;
        if (over && !m_toldOfCapacity) {
            m_toldOfCapacity = true;
            qWarning() << "More than" << ConfirmedCapacity
                       << "commands to confirm came within a day: the receiver forgets the "
                          "oldest, and takes it again should it come again";
        }
        // oldest refers into the list node, so the hash entry must go before the node does.
        m_byUid.remove(oldest.uid);
        m_confirmed.pop_front();
    }
}

} // namespace bus
