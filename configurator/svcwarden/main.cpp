// svcwarden, the services manager on Linux. "svcwarden -i <account> <password>" installs it
// as the systemd unit svcwarden.service (the configurator's services strip runs it so,
// with both empty); without "-i" it runs the programs of its queue file until SIGTERM.

#include "svcwarden/unitinstaller.h"
#include "svcwarden/warden.h"

#include "qtkit/fileconfighelper.h"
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

} // namespace

int main(int argc, char *argv[])
{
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
                             parser.values(path) << QCoreApplication::applicationDirPath());
    QObject::connect(&watcher, &qtkit::TermSignalWatcher::terminationRequested, &app, [&] {
        warden.stop();
        app.quit();
    });
    warden.start();
    return app.exec();
}
