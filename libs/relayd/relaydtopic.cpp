#include "relayd/relaydtopic.h"

namespace bus {

namespace {

const QLatin1String CommandPrefix("relayd/cmd/");
const QLatin1String ObjectPrefix("relayd/obj/");
const QLatin1String SyncPrefix("relayd/sync/");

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

bool RelaydTopic::isValidName(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('+'))
           && !name.contains(QLatin1Char('#')) && !name.contains(QChar(0));
}

RelaydTopic::Kind RelaydTopic::kindOf(const QString &topic, QString *name)
{
    const struct
    {
        QLatin1String prefix;
        Kind kind;
    } kinds[] = {{CommandPrefix, Command}, {ObjectPrefix, Object}, {SyncPrefix, Sync}};
    for (const auto &candidate : kinds) {
        if (topic.startsWith(candidate.prefix)) {
            const QString rest = topic.mid(candidate.prefix.size());
            if (!isValidName(rest))
                return Other;
            if (name)
                *name = rest;
            return candidate.kind;
        }
    }
    return Other;
}

} // namespace bus
