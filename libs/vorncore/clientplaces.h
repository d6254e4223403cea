#pragma once

#include <QHash>
#include <QString>

#include <optional>

namespace core {

// The bounded places of a server's clients, shared out by whose the clients are (a key such
// as PeerAccount's). While every place is taken, a client of a share that holds fewer than
// the share that holds the most takes the place of that one's quietest client, the one
// whose last bytes came first: one share's connections never keep another's client out.
class ClientPlaces
{
public:
    // A place by whatever its holder names it with.
    using Id = quintptr;

    struct Yield
    {
        // The client that gives its place up.
        Id id = 0;
        // Its share, and how many places that held.
        QString share;
        int held = 0;
    };

    explicit ClientPlaces(int bound);

    int bound() const { return m_bound; }
    bool isFull() const { return m_places.size() >= m_bound; }
    QString shareOf(Id id) const { return m_places.value(id).share; }

    void take(Id id, const QString &share);
    void release(Id id);
    void clear() { m_places.clear(); }
    // The client sent something.
    void touch(Id id);

    // The client that gives its place up to a newcomer of share while every place is
    // taken; nothing when share would then hold no fewer than the share that held the most
    // (equal shares stay as they are: the newcomer would take one only to give it back).
    // The place stays taken until it is released.
    std::optional<Yield> yieldTo(const QString &share) const;

private:
    struct Place
    {
        QString share;
        // When it last sent something, in the order of the places' events.
        quint64 lastActive = 0;
    };

    const int m_bound;
    QHash<Id, Place> m_places;
    quint64 m_clock = 0;
};

} // namespace core
