#pragma once

#include "relayd/relaydcontroller.h"
#include "relayd/relaydmsgworker.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QPointer>

#include <memory>

namespace bus {
class RelaydQueryWorker;
}

// What the fake fiscal core does with each command, by the command's name as sent.
// Shared between the test's thread and the fake's message worker.
class FakeZunderScript
{
public:
    struct Reply
    {
        QString answerName;
        QVariantMap params;
        int delayMs = 0;
    };

    void set(const QString &command, const Reply &reply);
    void remove(const QString &command);
    bool find(const QString &command, Reply &reply) const;
    void record(const bus::RelaydCommand &command);
    QList<bus::RelaydCommand> received() const;
    void clearReceived();

private:
    mutable QMutex m_mutex;
    QHash<QString, Reply> m_replies;
    QList<bus::RelaydCommand> m_received;
};

// Answers the commands addressed to "zunder" as its script says, in the form of the
// fiscal core's answers; an unscripted command gets no answer.
class FakeZunderMsgWorker : public bus::RelaydMsgWorker
{
    Q_OBJECT
public:
    explicit FakeZunderMsgWorker(std::shared_ptr<FakeZunderScript> script);

    void doProcessCommand(const bus::RelaydCommand &command) override;

Q_SIGNALS:
    void sendCommand(const bus::RelaydCommand &command);

private:
    std::shared_ptr<FakeZunderScript> m_script;
};

// A scripted stand-in for the fiscal core on the bus, under its bus name "zunder": it
// answers every command it has a script for, by the name the client sends (the names of
// core::zunderbus::command, also those kovar refuses, such as "activate" and the OFD
// settings), with the answer name and parameter map of the script, after the script's
// delay; an unscripted command gets no answer, so the client's call runs into its wait.
// It records every command it receives.
//
//     FakeZunder zunder;
//     zunder.answer("getvornport", "vornPort", {{"port", 5555}});
//     QVERIFY(zunder.start() && zunder.waitUntilOpen());
class FakeZunder : public bus::RelaydController
{
    Q_OBJECT
public:
    FakeZunder();
    ~FakeZunder() override;

    void answer(const QString &command, const QString &answerName, const QVariantMap &params,
                int delayMs = 0);
    // The fiscal core's error answer: {"message": {"result": code, "resultDescription": text}}.
    void refuse(const QString &command, int code, const QString &text);
    // No answer at all.
    void ignore(const QString &command);

    QList<bus::RelaydCommand> received() const { return m_script->received(); }
    void clearReceived() { m_script->clearReceived(); }

    bool waitUntilOpen(int msecs = 10000) const;
    // Once the broker is gone: until the client has noticed.
    bool waitUntilClosed(int msecs = 10000) const;

protected:
    bool doStart() override;
    void connectMsgWorker(bus::RelaydMsgWorker *worker) override;
    void connectQueryWorker(bus::RelaydQueryWorker *worker) override;

private:
    std::shared_ptr<FakeZunderScript> m_script;
    QPointer<FakeZunderMsgWorker> m_msgWorker;
    QPointer<bus::RelaydQueryWorker> m_queryWorker;
};
