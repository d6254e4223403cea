#include "svcwarden/unitinstaller.h"

#include "svcwarden/programsupervisor.h"

#include "qtkit/fileconfighelper.h"
#include "qtkit/registersocketunits.h"
#include "qtkit/socketowner.h"
#include "qtkit/useraccount.h"
#include "qtsolutions/systemdservicebackend.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

#include <unistd.h>

namespace svcwarden {

namespace {

constexpr int SystemctlWaitMs = 60000;

// One word of a unit's command line or environment, as systemd reads it back.
QString quoted(QString text)
{
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    text.replace(QLatin1Char('%'), QStringLiteral("%%"));
    text.replace(QLatin1Char('$'), QStringLiteral("$$"));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

const QString UnitInstaller::UNIT_NAME = QStringLiteral("svcwarden.service");

UnitInstaller::UnitInstaller(const QString &unitFolder, const QString &systemdFolder)
    : m_unitFolder(unitFolder)
    , m_systemdFolder(systemdFolder)
{ }

ServiceInstallCode UnitInstaller::install(const QString &program, const QString &queuePath,
                                          const QString &account, const QString &password,
                                          QString *message) const
{
    if (!account.isEmpty() || !password.isEmpty()) {
        *message = QStringLiteral("svcwarden runs as root under systemd: leave the account and "
                                  "the password empty");
        return ServiceInstallCode::AccountGiven;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("systemctl")).isEmpty()
        || !QFileInfo(m_systemdFolder).isDir()) {
        *message = QStringLiteral("svcwarden cannot be installed: systemd does not run on this "
                                  "computer");
        return ServiceInstallCode::NoServicesManager;
    }
    if (::geteuid() != 0) {
        *message = QStringLiteral("svcwarden cannot be installed: installing the unit %1 takes "
                                  "root; run the configurator or \"%2 -i '' ''\" as root")
                           .arg(UNIT_NAME, program);
        return ServiceInstallCode::NotPermitted;
    }
    const QMap<QString, QString> files
            = unitFiles(program, queuePath, qtkit::FileConfigHelper::allUsersProfile());
    for (auto file = files.cbegin(); file != files.cend(); ++file) {
        const QString unitPath = QDir(m_unitFolder).filePath(file.key());
        const QByteArray text = file.value().toUtf8();
        QSaveFile unit(unitPath);
        if (!unit.open(QIODevice::WriteOnly) || unit.write(text) != text.size() || !unit.commit()) {
            *message = QStringLiteral("svcwarden cannot be installed: %1 cannot be written: %2")
                               .arg(unitPath, unit.errorString());
            return ServiceInstallCode::NotWritten;
        }
    }
    // The socket first: it holds the port before svcwarden, and so kovar, runs.
    if (!systemctl({QStringLiteral("daemon-reload")}, message) || !holdDefaultPort(message))
        return ServiceInstallCode::NotTaken;
    const QString held = *message;
    if (!systemctl({QStringLiteral("enable"), UNIT_NAME}, message))
        return ServiceInstallCode::NotTaken;
    *message = QStringLiteral("svcwarden is installed as %1 and starts with the computer; %2")
                       .arg(UNIT_NAME, held);
    return ServiceInstallCode::Installed;
}

bool UnitInstaller::holdDefaultPort(QString *message) const
{
    using qtkit::RegisterSocketUnits;
    SystemdServiceBackend systemd;
    QString failure;
    const QStringList holding = systemd.activeUnits(RegisterSocketUnits::pattern(), &failure);
    if (!failure.isEmpty()) {
        *message = QStringLiteral("svcwarden cannot be installed: %1").arg(failure);
        return false;
    }
    if (!holding.isEmpty()) {
        *message = QStringLiteral("%1 holds the register port as it did")
                           .arg(holding.join(QStringLiteral(", ")));
        return true;
    }
    const QString socket = RegisterSocketUnits::name({DEFAULT_REGISTER_PORT, false});
    // An earlier install's kovar listens on the port itself, for as long as svcwarden runs.
    const bool wardenRuns = systemd.state(UNIT_NAME, nullptr) == ServiceBackend::State::Running;
    if (wardenRuns && !systemctl({QStringLiteral("stop"), UNIT_NAME}, message))
        return false;
    if (!systemctl({QStringLiteral("enable"), QStringLiteral("--now"), socket}, message)) {
        const std::optional<uid_t> holder = qtkit::SocketOwner::listenerOf(
                QStringLiteral("127.0.0.1"), quint16(DEFAULT_REGISTER_PORT));
        if (holder)
            *message += QStringLiteral("; a program of %1 holds the register port %2: end it "
                                       "and run \"svcwarden -i '' ''\" again")
                                .arg(qtkit::UserAccount::describe(*holder))
                                .arg(DEFAULT_REGISTER_PORT);
        QString ignored;
        if (wardenRuns && systemctl({QStringLiteral("start"), UNIT_NAME}, &ignored))
            *message += QStringLiteral("; svcwarden runs again as it did");
        return false;
    }
    if (wardenRuns && !systemctl({QStringLiteral("start"), UNIT_NAME}, message))
        return false;
    *message = QStringLiteral("%1 holds the register port from then on").arg(socket);
    if (wardenRuns)
        *message += QStringLiteral(" (svcwarden, whose kovar listened on the port itself, was "
                                   "stopped for it and runs again)");
    return true;
}

QString UnitInstaller::unitText(const QString &program, const QString &queuePath,
                                const QString &allUsersProfile)
{
    return QStringLiteral("[Unit]\n"
                          "Description=svcwarden, the services manager of the cash desk\n"
                          "After=network.target\n"
                          "\n"
                          "[Service]\n"
                          "Environment=%1\n"
                          "ExecStart=%2 --queue %3\n"
                          "KillMode=mixed\n"
                          // What the manager and its programs create is theirs alone.
                          "UMask=0077\n"
                          // Not left to the system's default: kovar's bound of register
                          // clients and the thirty or so files of its own work fit in it
                          // many times over, and so do the other programs of the queue.
                          "LimitNOFILE=1024\n"
                          "TimeoutStopSec=%4\n"
                          "Restart=on-failure\n"
                          "\n"
                          "[Install]\n"
                          "WantedBy=multi-user.target\n")
            .arg(quoted(QStringLiteral("ALLUSERSPROFILE=") + allUsersProfile), quoted(program),
                 quoted(queuePath))
            // Room for the programs' own stop before systemd kills what is left.
            .arg(ProgramSupervisor::STOP_WAIT_MS / 1000 + 5);
}

QMap<QString, QString> UnitInstaller::unitFiles(const QString &program, const QString &queuePath,
                                                const QString &allUsersProfile)
{
    // Both hold the port for the program of the queue named kovar. Sockets of one port may
    // stand side by side, the old ones in svcwarden and the new ones in systemd, so that a
    // change of the units (another port, the network option) leaves no moment in which the
    // port is free; the kernel lets only sockets of one account (root's, here) do so.
    const QString common = QStringLiteral("ReusePort=yes\n"
                                          "FileDescriptorName=kovar\n"
                                          "Service=%1\n"
                                          "\n"
                                          "[Install]\n"
                                          "WantedBy=sockets.target\n")
                                   .arg(UNIT_NAME);
    return {
            {UNIT_NAME, unitText(program, queuePath, allUsersProfile)},
            {qtkit::RegisterSocketUnits::templateName(false),
             QStringLiteral(
                     "[Unit]\n"
                     "Description=The register port %i of the cash desk on 127.0.0.1 and ::1, "
                     "held for kovar\n"
                     "\n"
                     "[Socket]\n"
                     "ListenStream=127.0.0.1:%i\n"
                     "ListenStream=[::1]:%i\n"
                     // Also before the computer has the address (IPv6 switched on
                     // later): nobody else takes the port there once it comes.
                     "FreeBind=yes\n")
                     + common},
            {qtkit::RegisterSocketUnits::templateName(true),
             QStringLiteral("[Unit]\n"
                            "Description=The register port %i of the cash desk on every address, "
                            "held for kovar\n"
                            "\n"
                            "[Socket]\n"
                            "ListenStream=%i\n"
                            "BindIPv6Only=both\n")
                     + common},
    };
}

bool UnitInstaller::systemctl(const QStringList &arguments, QString *message) const
{
    QProcess process;
    process.start(QStringLiteral("systemctl"), arguments);
    const bool done = process.waitForFinished(SystemctlWaitMs);
    if (done && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return true;
    *message = QStringLiteral("svcwarden cannot be installed: systemctl %1 failed: %2")
                       .arg(arguments.join(QLatin1Char(' ')),
                            done ? QString::fromLocal8Bit(process.readAllStandardError()).trimmed()
                                 : process.errorString());
    if (!done)
        process.kill();
    return false;
}

} // namespace svcwarden
