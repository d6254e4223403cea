// A receiver of commands as a program of its own, for tests that end it as a crash would:
//
//     busreceiver [--confirms] [--persistent] <bus name>
//
// It says "subscribed" once what is sent to it reaches it, and "taken <uid>" for each
// command it is handed, which it confirms at once with --confirms. SIGTERM ends it in order.

#include "support/recordingreceiver.h"

#include "qtkit/termsignalwatcher.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments();
    bus::RelaydMsgWorker::Options options = bus::RelaydMsgWorker::ProcessCommands;
    if (arguments.removeAll(QStringLiteral("--confirms")) > 0)
        options |= bus::RelaydMsgWorker::ConfirmsCommands;
    if (arguments.removeAll(QStringLiteral("--persistent")) > 0)
        options |= bus::RelaydMsgWorker::PersistentSession;
    if (arguments.size() != 2) {
        QTextStream(stderr) << "Usage: busreceiver [--confirms] [--persistent] <bus name>"
                            << Qt::endl;
        return 2;
    }
    RecordingReceiver receiver(arguments.at(1), options);
    QObject::connect(&receiver, &RecordingReceiver::commandTaken,
                     [](const bus::RelaydCommand &command) {
                         QTextStream(stdout) << "taken " << command.uid() << Qt::endl;
                     });
    qtkit::TermSignalWatcher terminations;
    QObject::connect(&terminations, &qtkit::TermSignalWatcher::terminationRequested, &app,
                     &QCoreApplication::quit);
    if (!receiver.open())
        return 1;
    QTimer subscribed;
    QObject::connect(&subscribed, &QTimer::timeout, [&receiver, &subscribed] {
        if (!receiver.isSubscribed())
            return;
        subscribed.stop();
        QTextStream(stdout) << "subscribed" << Qt::endl;
    });
    subscribed.start(10);
    return app.exec();
}
