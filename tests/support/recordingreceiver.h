#pragma once

#include "relayd/relaydcommand.h"
#include "relayd/relaydmsgworker.h"

#include <QList>

// A receiver of commands in the test's own thread, as the print service takes its
// receipts: the bus library hands it each command once. It records what it is handed.
// With ConfirmsCommands it is done with each command at once, unless it holds them: then
// the test says when one is done (finish) or failed (fail).
class RecordingReceiver : public bus::RelaydMsgWorker
{
    Q_OBJECT
public:
    explicit RecordingReceiver(const QString &name, Options options = ProcessCommands);
    ~RecordingReceiver() override;

    // Connects in this thread; true once the broker has let it in.
    bool open();
    // Leaves the bus, as a program that ends.
    void close();
    // Every subscription is in place: what is sent to it from now on reaches it.
    bool isSubscribed() const;
    QString clientId() const;
    // It was handed the command with this uid, once.
    bool hasTaken(const QString &uid) const;
    // Of the commands it holds, the last one handed to it with this uid.
    void finish(const QString &uid);
    void fail(const QString &uid);

    QList<bus::RelaydCommand> commands;
    bool holdsCommands = false;

Q_SIGNALS:
    void commandTaken(const bus::RelaydCommand &command);

protected:
    void doProcessCommand(const bus::RelaydCommand &command) override;

private:
    const bus::RelaydCommand *lastTaken(const QString &uid) const;
};
