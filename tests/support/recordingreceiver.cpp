/*
 * Takes commands from the bus and keeps each in a list. open starts the worker and then opens its
 * receiver; from there commands come in through doProcessCommand, which records, signals and,
 * unless they are held, confirms them. Held ones are settled later by uid.
 */
#include "support/recordingreceiver.h"

#include "relayd/relaydmessagereciever.h"

#include <algorithm>

// ProcessCommands is added whatever options the caller gives.
RecordingReceiver::RecordingReceiver(const QString &name, Options options)
    : bus::RelaydMsgWorker(name, options | ProcessCommands)
{ }

RecordingReceiver::~RecordingReceiver()
{
    // Stops while this class's members and its doProcessCommand still exist; in the base
    // destructor both are gone.
    close();
}

bool RecordingReceiver::open()
{
    doStart();
    return messageReciever() && messageReciever()->open();
}

void RecordingReceiver::close()
{
    doStop();
}

bool RecordingReceiver::isSubscribed() const
{
    return messageReciever() && messageReciever()->isSubscribed();
}

QString RecordingReceiver::clientId() const
{
    return messageReciever() ? messageReciever()->clientId() : QString();
}

bool RecordingReceiver::hasTaken(const QString &uid) const
{
    // A second delivery of the same uid makes this false, just as none at all does.
    return std::count_if(commands.cbegin(), commands.cend(),
                         [&uid](const bus::RelaydCommand &command) { return command.uid() == uid; })
           == 1;
}

void RecordingReceiver::finish(const QString &uid)
{
    // An unknown uid is silently ignored. A settled command stays in the list.
    if (const bus::RelaydCommand *command = lastTaken(uid))
        commandDone(*command);
}

void RecordingReceiver::fail(const QString &uid)
{
    if (const bus::RelaydCommand *command = lastTaken(uid))
        commandFailed(*command);
}

// The pointer leads into commands, so it holds only until the list changes.
const bus::RelaydCommand *RecordingReceiver::lastTaken(const QString &uid) const
{
    const auto found = std::find_if(
            commands.crbegin(), commands.crend(),
            [&uid](const bus::RelaydCommand &command) { return command.uid() == uid; });
    return found != commands.crend() ? &*found : nullptr;
}

void RecordingReceiver::doProcessCommand(const bus::RelaydCommand &command)
{
    commands << command;
    // Sent after recording and before holdsCommands is read, so a directly connected slot finds
    // the command in the list and can still decide to hold it.
    Q_EMIT commandTaken(command);
    if (!holdsCommands)
        commandDone(command);
}
