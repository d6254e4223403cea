/*
 * Builds the bus topics and takes them apart again, both from the same five prefixes, so that
 * kindOf recognizes what the builders make. The builders join names unchecked, so a caller tests
 * them with isValidName first; kindOf checks every level itself.
 */
#include "relayd/relaydtopic.h"

#include <QStringList>

#include <algorithm>

namespace bus {

namespace {

const QLatin1String CommandPrefix("relayd/cmd/");
const QLatin1String ObjectPrefix("relayd/obj/");
const QLatin1String SyncPrefix("relayd/sync/");
const QLatin1String PresencePrefix("relayd/presence/");
const QLatin1String AckPrefix("relayd/ack/");

} // namespace

QString RelaydTopic::command(const QString &receiver)
{
    return CommandPrefix + receiver;
}

QString RelaydTopic::object(const QString &objectName)
{
    return ObjectPrefix + objectName;
}

QString RelaydTopic::sync(const QString &clientId)
{
    return SyncPrefix + clientId;
}

QString RelaydTopic::presence(const QString &busName, const QString &presenceKey)
{
    return PresencePrefix + busName + QLatin1Char('/') + presenceKey;
}

QString RelaydTopic::allPresence()
{
    // In MQTT '#' matches all levels below, so this covers both the bus name and the presence key.
    return PresencePrefix + QLatin1Char('#');
}

QString RelaydTopic::ack(const QString &senderName, const QString &confirmerName)
{
    return AckPrefix + senderName + QLatin1Char('/') + confirmerName;
}

bool RelaydTopic::isValidName(const QString &name)
{
    // Besides the separator and the two MQTT wildcards, the null character is refused, which MQTT
    // does not allow in a topic.
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('+'))
           && !name.contains(QLatin1Char('#')) && !name.contains(QChar(0));
}

RelaydTopic::Kind RelaydTopic::kindOf(const QString &topic, QString *name)
{
    const struct
    {
        QLatin1String prefix;
        Kind kind;
    } kinds[] = {{CommandPrefix, Command},
                 {ObjectPrefix, Object},
                 {SyncPrefix, Sync},
                 {PresencePrefix, Presence},
                 {AckPrefix, Ack}};
    for (const auto &candidate : kinds) {
        // No prefix is the beginning of another, so the first match settles the kind and a
        // malformed rest gives Other at once.
        if (topic.startsWith(candidate.prefix)) {
            const QString rest = topic.mid(candidate.prefix.size());
            // "relayd/ack/desk/printer" leaves "desk/printer", two valid levels, and gives Ack;
            // "relayd/cmd/desk/printer" has one level too many and gives Other, as does
            // "relayd/obj/" with its one empty level. name is left alone for Other.
            const int levels = candidate.kind == Presence || candidate.kind == Ack ? 2 : 1;
            const QStringList parts = rest.split(QLatin1Char('/'));
            if (parts.size() != levels || !std::all_of(parts.begin(), parts.end(), isValidName))
                return Other;
            if (name)
                *name = rest;
            return candidate.kind;
        }
    }
    return Other;
}

} // namespace bus
