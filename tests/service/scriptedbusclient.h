#pragma once

#include "relayd/relaydcontroller.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>

namespace bus {
class RelaydMsgWorker;
class RelaydQueryWorker;
} // namespace bus

// A bus client under a name of its choice, such as the print service's: it answers the
// commands of its script, each after its delay, and records the commands it receives and
// the objects it follows. Answers to its own commands land in the shared storage of the
// process, as they do for the service.
class ScriptedBusClient : public bus::RelaydController
{
    Q_OBJECT
public:
    struct Reply
    {
        QVariantMap params;
        int delayMs = 0;
    };
    using Script = QHash<QString, Reply>;

    ScriptedBusClient(const QString &name, const Script &script,
                      const QStringList &followedObjects = {});
    ~ScriptedBusClient() override;

    // Both connections are open, and the broker has taken the subscriptions: a command
    // sent at once reaches the client.
    bool isOpen() const;

    QList<bus::RelaydCommand> commands;
    QList<bus::RelaydObject> objects;

protected:
    bool doStart() override;
    void connectMsgWorker(bus::RelaydMsgWorker *worker) override;
    void connectQueryWorker(bus::RelaydQueryWorker *worker) override;

private:
    Script m_script;
    QStringList m_followed;
    QPointer<bus::RelaydMsgWorker> m_msgWorker;
    QPointer<bus::RelaydQueryWorker> m_queryWorker;
};
