#pragma once

#include <QString>

namespace bus {

// Where commands, objects, load markers and the clients' presence travel on the broker.
class RelaydTopic
{
public:
    enum Kind { Command, Object, Sync, Presence, Ack, Other };

    static QString command(const QString &receiver);
    static QString object(const QString &objectName);
    static QString sync(const QString &clientId);
    // A client's presence: relayd/presence/<bus name>/<presence key>. The key stands for
    // the connection without giving its client id away (RelaydClientId::presenceKey).
    static QString presence(const QString &busName, const QString &presenceKey);
    // Every client's presence, to follow.
    static QString allPresence();
    // Where a receiver that confirms what it does (RelaydMsgWorker::ConfirmsCommands)
    // tells a command's sender that it has done the command: the uid, as the payload, under
    // the sender's bus name and its own. A sender takes a confirmation only from the receiver
    // it sent the command to.
    static QString ack(const QString &senderName, const QString &confirmerName);

    // A client or object name makes one topic level: no '/', no wildcard, not empty.
    // Anything else could reach or read more than the one name meant.
    static bool isValidName(const QString &name);

    // What travels on topic; name receives the receiver, object name or client id, for a
    // presence <bus name>/<presence key>, for a confirmation <sender>/<confirmer>.
    static Kind kindOf(const QString &topic, QString *name = nullptr);
};

} // namespace bus
