#pragma once

#include <QString>

namespace bus {

// Where commands, objects, load markers and the clients' presence travel on the broker.
class RelaydTopic
{
public:
    enum Kind { Command, Object, Sync, Presence, Other };

    static QString command(const QString &receiver);
    static QString object(const QString &objectName);
    static QString sync(const QString &clientId);
    // A client's presence: relayd/presence/<bus name>/<client id>.
    static QString presence(const QString &busName, const QString &clientId);
    // Every client's presence, to follow.
    static QString allPresence();

    // A client or object name makes one topic level: no '/', no wildcard, not empty.
    // Anything else could reach or read more than the one name meant.
    static bool isValidName(const QString &name);

    // What travels on topic; name receives the receiver, object name or client id, or for
    // a presence <bus name>/<client id>.
    static Kind kindOf(const QString &topic, QString *name = nullptr);
};

} // namespace bus
