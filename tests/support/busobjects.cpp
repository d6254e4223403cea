/*
 * Builds bus objects and moves them over a short-lived query handler, which each publish or load
 * opens for itself and drops on return. Publishing counts as done only when the object can be read
 * back, so a load that follows a successful publish does not race it.
 */
#include "support/busobjects.h"

#include "relayd/relaydobject.h"
#include "relayd/relaydqueryhandler.h"

#include <QDateTime>

bus::RelaydObject storedBusObject(const QString &name, const QVariantMap &content,
                                  const QString &publisher)
{
    bus::RelaydObject object;
    object.setName(name);
    object.setContent(content);
    object.setPublisher(publisher);
    object.setDateTime(QDateTime::currentDateTime());
    object.setStored(true);
    object.setPermanent(true);
    object.genUid();
    return object;
}

bool publishBusObject(const bus::RelaydObject &object, const QString &clientName, QString *error)
{
    bus::RelaydQueryHandler handler(clientName);
    bus::RelaydObject stored;
    if (!handler.open()) {
        if (error)
            *error = QStringLiteral("the bus is not reachable");
        return false;
    }
    // Comparing uids matters because an older object of the same name would load just as well;
    // only the uid shows that this one has replaced it.
    if (!handler.publish(object) || !handler.loadObject(object.name(), stored)
        || stored.uid() != object.uid()) {
        if (error)
            *error = QStringLiteral("the bus did not take %1").arg(object.name());
        return false;
    }
    return true;
}

bool loadBusObject(const QString &name, const QString &clientName, bus::RelaydObject &out)
{
    bus::RelaydQueryHandler handler(clientName);
    // False covers both an unreachable bus and a name it does not hold.
    return handler.open() && handler.loadObject(name, out);
}
