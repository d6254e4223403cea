/*
 * Tracks who holds a place, under which share, and how recently each was active. Activity is
 * ordered by a counter that take and touch advance, not by the time of day.
 */
#include "vorncore/clientplaces.h"

namespace core {

ClientPlaces::ClientPlaces(int bound)
    : m_bound(bound)
{ }

void ClientPlaces::take(Id id, const QString &share)
{
    m_places.insert(id, Place {share, ++m_clock});
}

void ClientPlaces::release(Id id)
{
    m_places.remove(id);
}

void ClientPlaces::touch(Id id)
{
    const auto found = m_places.find(id);
    if (found != m_places.end())
        found->lastActive = ++m_clock;
}

// Finds the share with the most places, then its least recently active holder. It only proposes:
// nothing is released here.
std::optional<ClientPlaces::Yield> ClientPlaces::yieldTo(const QString &share) const
{
    QHash<QString, int> held;
    for (const Place &place : m_places)
        ++held[place.share];
    Yield yield;
    for (auto it = held.cbegin(); it != held.cend(); ++it) {
        if (it.value() > yield.held) {
            yield.share = it.key();
            yield.held = it.value();
        }
    }
    // Yielding must leave the newcomer's share below the largest one's present count. With 3
    // places against 1, one is yielded; with 2 against 1, none, or the two shares would just swap.
    if (held.value(share) + 1 >= yield.held)
        return std::nullopt;
    // Above every recorded activity, so the first holder of that share is always taken up.
    quint64 quietest = m_clock + 1;
    for (auto it = m_places.cbegin(); it != m_places.cend(); ++it) {
        if (it->share == yield.share && it->lastActive < quietest) {
            yield.id = it.key();
            quietest = it->lastActive;
        }
    }
    return yield;
}

} // namespace core
