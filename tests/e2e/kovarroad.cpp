#include "kovarroad.h"

#include "kovarprocess.h"
#include "roadsale.h"

#include "support/busobjects.h"
#include "support/remoteserversettings.h"

#include "settings/frportsettings.h"

#include "relayd/relaydobject.h"
#include "vorncore/frdevicessettingstable.h"
#include "vorncore/frtypeandmodes.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <csignal>
#include <sys/stat.h>

namespace {

// With no port given, listen() lets the system choose a free one. The probe releases it on return,
// so that kovar can bind it. The result is 0 when listening fails.
quint16 freePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost) ? probe.serverPort() : 0;
}

} // namespace

KovarRoad::KovarRoad() = default;

// Kovar is stopped first, while the print service and the broker it uses are still there.
KovarRoad::~KovarRoad()
{
    stopKovar();
    if (printService)
        printService->stop();
}

bool KovarRoad::startBus()
{
    if (!m_dir.isValid()) {
        m_error = m_dir.errorString();
        return false;
    }
    if (!broker.start()) {
        m_error = broker.errorString();
        return false;
    }
    return startPrintService();
}

// Also restarts the service: a running one is stopped before it is replaced. start() alone is not
// enough, so the method waits up to ten seconds for the connection to the bus to open.
bool KovarRoad::startPrintService()
{
    if (printService)
        printService->stop();
    printService = std::make_unique<PrintServiceStub>(receiptFolder());
    if (!printService->start()
        || !QTest::qWaitFor([this] { return printService->isOpen(); }, 10000)) {
        m_error = QStringLiteral("the print service stand-in did not reach the bus");
        return false;
    }
    return true;
}

bool KovarRoad::startServer()
{
    if (!server.listen(m_serverPort)) {
        m_error = server.errorString();
        return false;
    }
    // The port is remembered so that a start after stopServer() asks for the same one, and the
    // settings already published still lead to the server.
    m_serverPort = server.port();
    return true;
}

void KovarRoad::stopServer()
{
    server.close();
}

// Needs startServer() to have run, since the port goes into the settings. A hostRs that is not
// empty is put into the content before applyTo() adds the rest to it.
bool KovarRoad::publishSettings(const QString &hostRs)
{
    const FiscalServerStub::Account account = server.account();
    RemoteServerSettings settings;
    settings.endpoint = RemoteServerSettings::Local;
    settings.scheme = QStringLiteral("http");
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = m_serverPort;
    settings.clientId = account.clientId;
    settings.cashier = account.user;
    settings.password = account.password;
    settings.inn = account.inn;
    QVariantMap content;
    if (!hostRs.isEmpty())
        content.insert(QStringLiteral("hostRs"), hostRs);

    bus::RelaydObject object;
    object.setName(RemoteServerSettings::OBJECT_NAME);
    object.setContent(settings.applyTo(content));
    object.setPublisher(QStringLiteral("ventrix"));
    object.setDateTime(QDateTime::currentDateTime());
    object.setStored(true);
    object.setIsLogged(false);
    object.genUid();
    return publishBusObject(object, QStringLiteral("e2e"), &m_error);
}

bool KovarRoad::startForVentrix()
{
    if (!startBus() || !startServer() || !publishSettings() || !startKovar())
        return false;
    FrPortSettings().setTcpPort(m_kovarPort);
    FrPortSettings().setConnPassword(QString::fromLatin1(CASHIER_PASSWORD));
    return true;
}

bool KovarRoad::prepareKovar()
{
    // The port doubles as the mark that the tables are written. Kovar therefore keeps its port and
    // printer when it is started again after a stop or a kill.
    if (m_kovarPort != 0)
        return true;
    // The register's TCP port is a device-table setting of kovar's own folder.
    m_kovarPort = freePort();
    core::ZunderSettingsTable::setTablesPath(profile() + QStringLiteral("/TELVO/tables"));
    core::FrTypeAndModes typeAndModes;
    // A receipt printer of the print service's catalogue rather than receipt images:
    // the register then asks the print service whether it can print.
    core::FrDevicesSettingsTable devices;
    if (!typeAndModes.setValue(1, core::FrTypeAndModes::TcpPort, m_kovarPort)
        || !typeAndModes.save() || !devices.setPrinterType(core::PrinterDeviceType(1))
        || !devices.save()) {
        m_error = QStringLiteral("cannot write kovar's device tables");
        return false;
    }
    return true;
}

// Replaces the printer type that prepareKovar() writes. As that method does its work only once, a
// later startKovar() does not put the old type back.
bool KovarRoad::useImagePrinter()
{
    core::FrDevicesSettingsTable devices;
    if (!prepareKovar() || !devices.setPrinterType(core::ImagePrinter) || !devices.save()) {
        m_error = QStringLiteral("cannot write kovar's device tables");
        return false;
    }
    return true;
}

bool KovarRoad::startKovar(int msecs)
{
    if (!prepareKovar())
        return false;
    m_kovar = std::make_unique<KovarProcess>(profile());
    QProcess &process = m_kovar->process();
    // The output is collected as it comes, so a failed start can quote it in m_error.
    QObject::connect(&process, &QProcess::readyRead, &process,
                     [this, &process] { m_log += QString::fromLocal8Bit(process.readAll()); });
    if (!m_kovar->start()) {
        m_error = QStringLiteral("kovar did not start: %1").arg(process.errorString());
        return false;
    }
    // The wait ends as soon as kovar accepts a connection or has exited. If it dies after 200 ms,
    // the condition becomes true at once, and the second check of the state turns that into a
    // failure without sitting out the timeout.
    if (!QTest::qWaitFor([&] { return process.state() != QProcess::Running || kovarListens(); },
                         msecs)
        || process.state() != QProcess::Running) {
        m_error = QStringLiteral("kovar does not serve the register:\n%1").arg(m_log);
        return false;
    }
    return true;
}

bool KovarRoad::stopKovar(int msecs)
{
    return endKovar(SIGTERM, msecs);
}

bool KovarRoad::killKovar(int msecs)
{
    return endKovar(SIGKILL, msecs);
}

bool KovarRoad::endKovar(int signalNumber, int msecs)
{
    // With no process there is nothing to end, and that counts as success, so the destructor may
    // call this after an explicit stop.
    if (!m_kovar)
        return true;
    QProcess &process = m_kovar->process();
    if (process.state() == QProcess::Running)
        m_kovar->sendSignal(signalNumber);
    const bool ended
            = QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, msecs);
    // The last output and the exit data are read before reset() destroys the process. This happens
    // after a timeout as well, and then only the return value tells that kovar did not end in
    // time.
    m_log += QString::fromLocal8Bit(process.readAll());
    m_exitStatus = process.exitStatus();
    m_exitCode = process.exitCode();
    m_kovar.reset();
    return ended;
}

qint64 KovarRoad::kovarPid() const
{
    return m_kovar ? m_kovar->process().processId() : 0;
}

QStringList KovarRoad::pendingChecks() const
{
    return QDir(profile() + QStringLiteral("/TELVO/checks/pending"))
            .entryList({QStringLiteral("check-*.json")}, QDir::Files);
}

int KovarRoad::registeredPendingChecks() const
{
    const QDir folder(profile() + QStringLiteral("/TELVO/checks/pending"));
    int registered = 0;
    for (const QString &name : folder.entryList({QStringLiteral("check-*.json")}, QDir::Files)) {
        QFile file(folder.filePath(name));
        // A file that cannot be opened or parsed gives no "registered" key and is not counted.
        if (file.open(QIODevice::ReadOnly)
            && QJsonDocument::fromJson(file.readAll())
                       .object()
                       .contains(QStringLiteral("registered")))
            ++registered;
    }
    return registered;
}

bool KovarRoad::keepsAsLastReceipt(const frprint::TextPrinterDocument &receipt) const
{
    QFile file(profile() + QStringLiteral("/TELVO/lastreceipt.json"));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    frprint::TextPrinterDocument kept;
    kept.setMap(QJsonDocument::fromJson(file.readAll()).object().toVariantMap());
    return kept == receipt;
}

QStringList KovarRoad::refusedCheckFiles() const
{
    const QDir folder(profile() + QStringLiteral("/TELVO/checks/refused"));
    QStringList files;
    for (const QString &name : folder.entryList({QStringLiteral("check-*.json")}, QDir::Files))
        files << folder.filePath(name);
    return files;
}

QString KovarRoad::receiptFolder() const
{
    return m_dir.filePath(QStringLiteral("receipts"));
}

QString KovarRoad::profile() const
{
    return m_dir.filePath(QStringLiteral("profile"));
}

QStringList KovarRoad::openToOthers() const
{
    QStringList open;
    QDirIterator entries(profile(),
                         QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString path = entries.next();
        struct stat status = {};
        // lstat() looks at a link itself and not at its target. An entry may vanish between the
        // listing and this call while kovar is running; it is then reported and not passed over.
        if (::lstat(QFile::encodeName(path).constData(), &status) != 0) {
            open << QStringLiteral("(gone) %1").arg(path);
            continue;
        }
        // Links are skipped because their own mode bits say nothing about access. A file of mode
        // 0640 is listed as "0640" and its path, as 0640 & 0077 leaves 0040; one of mode 0600 is
        // not.
        if (!S_ISLNK(status.st_mode) && (status.st_mode & (S_IRWXG | S_IRWXO)) != 0)
            open << QStringLiteral("%1 %2")
                            .arg(status.st_mode & 07777, 4, 8, QLatin1Char('0'))
                            .arg(path);
    }
    return open;
}

// The short limit of 50 ms suits startKovar(), which calls this again and again while it waits.
bool KovarRoad::kovarListens() const
{
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, m_kovarPort);
    return probe.waitForConnected(50);
}
