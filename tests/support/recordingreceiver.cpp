#include "support/recordingreceiver.h"

#include "relayd/relaydmessagereciever.h"

#include <algorithm>

RecordingReceiver::RecordingReceiver(const QString &name, Options options)
    : bus::RelaydMsgWorker(name, options | ProcessCommands)
{ }

RecordingReceiver::~RecordingReceiver()
{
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
    return std::count_if(commands.cbegin(), commands.cend(),
                         [&uid](const bus::RelaydCommand &command) { return command.uid() == uid; })
           == 1;
}

void RecordingReceiver::doProcessCommand(const bus::RelaydCommand &command)
{
    commands << command;
}
