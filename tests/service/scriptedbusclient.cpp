/*
 * Plays a bus participant whose answers come from a table. doStart makes one worker that receives
 * and one that sends; the receiver looks a command up in the script and emits the answer, after
 * its delay, straight to the sender. It also reports the commands and objects it sees, and those
 * reports fill the public lists through queued connections. The lists therefore grow only while
 * the client's own thread runs its event loop, and an answer may leave before its command is
 * listed.
 */
#include "scriptedbusclient.h"

#include "support/busworkersopen.h"

#include "relayd/relaydmsgworker.h"
#include "relayd/relaydqueryworker.h"

#include <QDateTime>
#include <QTimer>

namespace {

class ScriptedMsgWorker : public bus::RelaydMsgWorker
{
    Q_OBJECT
public:
    ScriptedMsgWorker(const QString &name, const ScriptedBusClient::Script &script)
        : bus::RelaydMsgWorker(name, ProcessCommands)
        , m_script(script)
    { }

    void doProcessCommand(const bus::RelaydCommand &command) override
    {
        Q_EMIT commandSeen(command);
        const auto reply = m_script.constFind(command.name());
        // A command missing from the script has been reported by now but gets no answer, so
        // whoever sent it waits in vain.
        if (reply == m_script.constEnd())
            return;
        bus::RelaydCommand answer;
        answer.setName(command.name());
        answer.setParams(reply->params);
        answer.setSender(clientName());
        answer.setReciever(command.sender());
        // Ties the answer to the request it belongs to.
        answer.setParentUid(command.uid());
        answer.setDateTime(QDateTime::currentDateTime());
        answer.genUid();
        // The worker is the timer's context, so an answer still waiting when the worker is
        // destroyed is dropped. A delay of 0 also passes through the event loop.
        QTimer::singleShot(reply->delayMs, this, [this, answer] { Q_EMIT sendCommand(answer); });
    }

    void doProcessObject(bus::RelaydObject object) override
    {
        Q_EMIT objectSeen(object);
        unprocessedObject(object);
    }

Q_SIGNALS:
    void commandSeen(const bus::RelaydCommand &command);
    void objectSeen(const bus::RelaydObject &object);
    void sendCommand(const bus::RelaydCommand &command);

private:
    const ScriptedBusClient::Script m_script;
};

} // namespace

ScriptedBusClient::ScriptedBusClient(const QString &name, const Script &script,
                                     const QStringList &followedObjects)
    : bus::RelaydController(300000, name)
    , m_script(script)
    , m_followed(followedObjects)
{ }

ScriptedBusClient::~ScriptedBusClient()
{
    // Stops the workers while the lists their reports are written to still exist.
    stop();
}

bool ScriptedBusClient::isOpen() const
{
    return busWorkersOpen(m_queryWorker, m_msgWorker);
}

bool ScriptedBusClient::doStart()
{
    m_queryWorker = new bus::RelaydQueryWorker(clientName(), m_followed);
    auto *msgWorker = new ScriptedMsgWorker(clientName(), m_script);
    m_msgWorker = msgWorker;
    // Straight from thread to thread: the answers must not wait for a test's thread, which
    // may be blocked in the very call that waits for them.
    connect(msgWorker, &ScriptedMsgWorker::sendCommand, m_queryWorker.data(),
            &bus::RelaydQueryWorker::sendCommand, Qt::QueuedConnection);
    initWorkers(m_msgWorker, m_queryWorker);
    return true;
}

void ScriptedBusClient::connectMsgWorker(bus::RelaydMsgWorker *worker)
{
    // The script's signals exist only on the derived worker; one of another type stays
    // unconnected.
    auto *scripted = qobject_cast<ScriptedMsgWorker *>(worker);
    if (!scripted)
        return;
    // Queued with this object as context, so the list is changed in the client's thread and not in
    // the worker's.
    connect(
            scripted, &ScriptedMsgWorker::commandSeen, this,
            [this](const bus::RelaydCommand &command) { commands.append(command); },
            Qt::QueuedConnection);
    connect(
            scripted, &ScriptedMsgWorker::objectSeen, this,
            [this](const bus::RelaydObject &object) { objects.append(object); },
            Qt::QueuedConnection);
}

void ScriptedBusClient::connectQueryWorker(bus::RelaydQueryWorker *worker)
{
    connect(this, &ScriptedBusClient::sendCommand, worker, &bus::RelaydQueryWorker::sendCommand,
            Qt::QueuedConnection);
}

#include "scriptedbusclient.moc"
