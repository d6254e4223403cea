// svcwarden, the services manager on Linux. "svcwarden -i <account> <password>" installs it
// as the systemd unit svcwarden.service (the configurator's services strip runs it so,
// with both empty); without "-i" it runs the programs of its queue file until SIGTERM.

#include "svcwarden/unitinstaller.h"
#include "svcwarden/warden.h"

#include "qtkit/fileconfighelper.h"
#include "qtkit/listeningsocket.h"
#include "qtkit/socketactivation.h"
#include "qtkit/termsignalwatcher.h"
#include "qtsolutions/serviceinstallcode.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

namespace {

// Where the configurator writes the queue: the fiscal core's settings folder.
QString defaultQueuePath()
{
    return qtkit::FileConfigHelper::allUsersProfile()
           + QStringLiteral("/TELVO/.config/svcwarden/services.q");
}

// The listening sockets systemd passed, by the program they are named after. They are held
// until svcwarden ends, never closed before: systemd's own copies hold the ports while no
// svcwarden runs, and these while it runs.
QHash<QString, std::vector<int>> heldSockets(const qtkit::SocketActivation::Passed &passed)
{
    QHash<QString, std::vector<int>> held;
    for (size_t i = 0; i < passed.descriptors.size(); ++i) {
        const int fd = passed.descriptors[i];
        const QString name = passed.names.value(int(i));
        const std::optional<qtkit::ListeningSocket::Place> place
                = qtkit::ListeningSocket::placeOf(fd);
        const QString where
                = !place ? QStringLiteral("no TCP port")
                         : QStringLiteral("%1 port %2")
                                   .arg(place->address == QHostAddress(QHostAddress::Any)
                                                ? QStringLiteral("every address")
                                                : place->address.toString())
                                   .arg(place->port);
        qInfo().noquote() << QStringLiteral("systemd passed a socket named %1 on %2; it goes to "
                                            "the program of that name when the queue runs it")
                                     .arg(name, where);
        held[name.toLower()].push_back(fd);
    }
    return held;
}

} // namespace

int main(int argc, char *argv[])
{
    // Before any thread: it changes the environment.
    const qtkit::SocketActivation::Passed passed = qtkit::SocketActivation::adopt();
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.value(1) == QLatin1String("-i")) {
        if (arguments.size() != 4) {
            QTextStream(stderr) << "Usage: svcwarden -i <account> <password>" << Qt::endl;
            return int(ServiceInstallCode::BadArguments);
        }
        QString message;
        const ServiceInstallCode code
                = svcwarden::UnitInstaller().install(app.applicationFilePath(), defaultQueuePath(),
                                                     arguments.at(2), arguments.at(3), &message);
        QTextStream(code == ServiceInstallCode::Installed ? stdout : stderr) << message << Qt::endl;
        return int(code);
    }

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
            "Runs the programs of the services queue and starts each again when it ends; "
            "SIGTERM stops them. \"svcwarden -i '' ''\" installs it as a systemd unit."));
    parser.addHelpOption();
    const QCommandLineOption queue(QStringLiteral("queue"), QStringLiteral("The queue file."),
                                   QStringLiteral("file"), defaultQueuePath());
    const QCommandLineOption path(
            QStringLiteral("path"),
            QStringLiteral("A folder to find the programs in (repeatable; svcwarden's own "
                           "folder comes last)."),
            QStringLiteral("folder"));
    parser.addOptions({queue, path});
    parser.process(app);

    qtkit::TermSignalWatcher watcher;
    if (!watcher.isActive())
        return 1;
    svcwarden::Warden warden(parser.value(queue),
                             parser.values(path) << QCoreApplication::applicationDirPath(),
                             heldSockets(passed));
    QObject::connect(&watcher, &qtkit::TermSignalWatcher::terminationRequested, &app, [&] {
        warden.stop();
        app.quit();
    });
    warden.start();
    return app.exec();
}
