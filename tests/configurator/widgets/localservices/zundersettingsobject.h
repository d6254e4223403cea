#pragma once

#include "support/busobjects.h"

#include "relayd/relaydobject.h"

#include <QVariantMap>

// "settings.zunder" as the page tests put it on the bus and read it back, each time over a
// connection of the test's own.
namespace zundersettings {

inline const QString ObjectName = QStringLiteral("settings.zunder");

inline bool put(const QVariantMap &content)
{
    return publishBusObject(storedBusObject(ObjectName, content, QStringLiteral("test")),
                            QStringLiteral("settings.test"));
}

// The whole object; an empty uid when the bus holds none or cannot be read.
inline bus::RelaydObject stored()
{
    bus::RelaydObject object;
    if (!loadBusObject(ObjectName, QStringLiteral("settings.test"), object))
        return {};
    return object;
}

// The content; a map that no test writes when the object cannot be read.
inline QVariantMap storedContent()
{
    const bus::RelaydObject object = stored();
    return object.uid().isEmpty() ? QVariantMap {{QStringLiteral("unreadable"), true}}
                                  : object.content();
}

} // namespace zundersettings
