/*
 * Plays a scripted peer on the bus. A command reaches the message worker, which records it, looks
 * up a reply by the command's name and emits the answer; the controller passes that signal on to
 * the query worker's sendCommand. The test and the worker share one script, guarded by its mutex,
 * so replies can be changed while the bus runs.
 */
#include "support/fakezunder.h"

#include "support/busworkersopen.h"

#include "relayd/relaydqueryworker.h"
#include "zunderclient/zunderbus.h"

#include <QDateTime>
#include <QTimer>

void FakeZunderScript::set(const QString &command, const Reply &reply)
{
    QMutexLocker lock(&m_mutex);
    m_replies.insert(command, reply);
}

void FakeZunderScript::remove(const QString &command)
{
    QMutexLocker lock(&m_mutex);
    m_replies.remove(command);
}

bool FakeZunderScript::find(const QString &command, Reply &reply) const
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_replies.constFind(command);
    if (it == m_replies.constEnd())
        return false;
    // Copied out under the lock, so the worker can go on using its reply after the test replaces
    // or removes the scripted one.
    reply = it.value();
    return true;
}

void FakeZunderScript::record(const bus::RelaydCommand &command)
{
    QMutexLocker lock(&m_mutex);
    m_received.append(command);
}

QList<bus::RelaydCommand> FakeZunderScript::received() const
{
    QMutexLocker lock(&m_mutex);
    return m_received;
}

void FakeZunderScript::clearReceived()
{
    QMutexLocker lock(&m_mutex);
    m_received.clear();
}

FakeZunderMsgWorker::FakeZunderMsgWorker(std::shared_ptr<FakeZunderScript> script)
    : bus::RelaydMsgWorker(QLatin1String(core::zunderbus::BUS_NAME))
    , m_script(std::move(script))
{ }

void FakeZunderMsgWorker::doProcessCommand(const bus::RelaydCommand &command)
{
    // Recorded before the lookup, so a command that gets no answer still shows up in received().
    m_script->record(command);
    FakeZunderScript::Reply reply;
    if (!m_script->find(command.name(), reply))
        return;

    bus::RelaydCommand answer;
    answer.setName(reply.answerName);
    answer.setParams(reply.params);
    answer.setSender(clientName());
    // The answer goes back to whoever sent the command, and the parent uid ties it to that one
    // command.
    answer.setReciever(command.sender());
    answer.setParentUid(command.uid());
    answer.setDateTime(QDateTime::currentDateTime());
    answer.setIsLogged(true);
    answer.setNeedAnswer(false);
    answer.genUid();
    // The timer leaves the worker free to take other commands meanwhile, so a reply with no delay
    // can overtake an earlier one delayed by 500 ms. The answer is captured by value because the
    // local is gone by then, and nothing is sent if the worker is destroyed first.
    QTimer::singleShot(reply.delayMs, this, [this, answer] { Q_EMIT sendCommand(answer); });
}

FakeZunder::FakeZunder()
    : bus::RelaydController(300000, QLatin1String(core::zunderbus::BUS_NAME))
    , m_script(std::make_shared<FakeZunderScript>())
{ }

FakeZunder::~FakeZunder()
{
    // Stopped while this is still a FakeZunder: once the base destructor runs, virtual calls no
    // longer reach the overrides here.
    stop();
}

void FakeZunder::answer(const QString &command, const QString &answerName,
                        const QVariantMap &params, int delayMs)
{
    m_script->set(command, {answerName, params, delayMs});
}

void FakeZunder::refuse(const QString &command, int code, const QString &text)
{
    namespace key = core::zunderbus::key;
    const QVariantMap message {{QLatin1String(key::RESULT), code},
                               {QLatin1String(key::RESULT_DESCRIPTION), text}};
    m_script->set(command, {QLatin1String(core::zunderbus::answer::COMMAND_ANSWER),
                            {{QLatin1String(key::MESSAGE), message}},
                            0});
}

void FakeZunder::ignore(const QString &command)
{
    // Affects commands looked up from now on; an answer already waiting on its timer is still
    // sent.
    m_script->remove(command);
}

bool FakeZunder::waitUntilOpen(int msecs) const
{
    return waitForBusWorkers(m_msgWorker, m_queryWorker, msecs);
}

bool FakeZunder::waitUntilClosed(int msecs) const
{
    return waitForBusWorkers(m_msgWorker, m_queryWorker, msecs, BusWorkersState::Closed);
}

bool FakeZunder::doStart()
{
    m_queryWorker = new bus::RelaydQueryWorker(clientName(), {});
    m_msgWorker = new FakeZunderMsgWorker(m_script);
    initWorkers(m_msgWorker, m_queryWorker);
    return true;
}

void FakeZunder::connectMsgWorker(bus::RelaydMsgWorker *worker)
{
    if (auto *fake = qobject_cast<FakeZunderMsgWorker *>(worker)) {
        connect(fake, &FakeZunderMsgWorker::sendCommand, this, &FakeZunder::sendCommand,
                Qt::QueuedConnection);
    }
}

void FakeZunder::connectQueryWorker(bus::RelaydQueryWorker *worker)
{
    if (worker) {
        connect(this, &FakeZunder::sendCommand, worker, &bus::RelaydQueryWorker::sendCommand,
                Qt::QueuedConnection);
    }
}
