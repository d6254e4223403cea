#pragma once

#include "relayd/relaydcontroller.h"
#include "relayd/relaydmsgworker.h"

#include <QList>
#include <QPointer>
#include <QStringList>

namespace bus {
class RelaydQueryWorker;
}

// Message worker of the test clients: answers "ping" with "pong" carrying the same
// params, reports every command and object it is handed and every message it has
// finished with.
class PingMsgWorker : public bus::RelaydMsgWorker
{
    Q_OBJECT
public:
    using bus::RelaydMsgWorker::RelaydMsgWorker;

    void doProcessMessage(const bus::RelaydMessage &message) override;
    void doProcessCommand(const bus::RelaydCommand &command) override;
    void doProcessObject(bus::RelaydObject object) override;

Q_SIGNALS:
    void messageHandled();
    void commandSeen(const bus::RelaydCommand &command);
    // storedFirst: the shared storage held this very copy when the hook ran.
    void objectSeen(const bus::RelaydObject &object, bool storedFirst);
    void sendCommand(const bus::RelaydCommand &command);
};

// A whole bus client, wired the way the programs wire theirs. What its workers
// report is collected here, in the test's thread.
class TestBusClient : public bus::RelaydController
{
    Q_OBJECT
public:
    explicit TestBusClient(const QString &name, const QStringList &followedObjects = {});
    ~TestBusClient() override;

    bool isOpen() const;
    // Run in the query worker's thread, as the programs call them.
    bool loadNow(const QString &name, bus::RelaydObject &out);
    bool publishNow(const bus::RelaydObject &object);

    bus::RelaydCommand ping(const QString &receiver, const QVariantMap &params = {}) const;

    QList<bus::RelaydCommand> commands;
    QList<bus::RelaydObject> objects;
    QList<bool> objectsStoredFirst;
    QList<bus::RelaydObject> loaded;

Q_SIGNALS:
    // The message worker has finished with a message: answers are in the storage.
    void messageHandled();

protected:
    bool doStart() override;
    void connectMsgWorker(bus::RelaydMsgWorker *worker) override;
    void connectQueryWorker(bus::RelaydQueryWorker *worker) override;

private:
    QStringList m_followed;
    QPointer<PingMsgWorker> m_msgWorker;
    QPointer<bus::RelaydQueryWorker> m_queryWorker;
};

// A stored object, as the programs publish their settings, with a fresh uid.
bus::RelaydObject makeObject(const QString &name, const QVariantMap &content, bool stored = true);

// Publishes payloads as they are, in order, over a connection of their own.
bool publishRaw(const QString &topic, const QList<QByteArray> &payloads);
