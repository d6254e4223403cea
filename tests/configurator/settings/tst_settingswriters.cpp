#include "com0com/pairlist.h"
#include "settings/frcfgsettings.h"
#include "settings/frportsettings.h"
#include "settings/productitem.h"
#include "settings/webgateconfig.h"
#include "settings/zunderconfig.h"

#include "qtkit/initconfig.h"
#include "qtkit/rs232portsettings.h"
#include "qtkit/srvmanifest.h"
#include "tillbase/appsession.h"
#include "tillbase/tillbaseconfig.h"

#include "support/fulldiskprofile.h"
#include "support/logcapture.h"

#include <QtTest>

#include <cerrno>
#include <cstring>
#include <functional>
#include <sys/stat.h>

namespace {

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What a write leaves beside the file when it does not clean up after itself.
QStringList leftBeside(const QString &path)
{
    return QDir(QFileInfo(path).absolutePath())
            .entryList(QDir::Files | QDir::Hidden)
            .filter(QRegularExpression(QStringLiteral("tmp|lock")));
}

const char *const WriterNames[]
        = {"port settings",  "product list",   "remembered tags",    "network port",  "server link",
           "server session", "services queue", "virtual port pairs", "kovar settings"};

void addWriterRows()
{
    QTest::addColumn<QString>("writerName");
    for (const char *name : WriterNames)
        QTest::newRow(name) << QString::fromLatin1(name);
}

// One program file and the call that writes it; generation tells one write's content from
// the next one's.
struct Writer
{
    QString path;
    std::function<bool(int generation)> write;
};

// The second queue outgrows the page of disk that a nearly full disk leaves.
QString queueTemplate(const QString &folder, int generation)
{
    const QString path = QStringLiteral("%1/queue-%2.json").arg(folder).arg(generation);
    const QString description(generation == 1 ? 10 : 5000, QLatin1Char('d'));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QStringLiteral(R"({"services": [{"name": "kovar.exe", "description": "%1"}]})")
                           .arg(description)
                           .toUtf8());
    }
    return path;
}

// profile: the all-users profile folder, where the queue templates are kept on a disk with
// room.
Writer writer(const QString &name, const QString &profile)
{
    if (name == QLatin1String("port settings")) {
        return {FrPortSettings().filePath(), [](int generation) {
                    qtkit::Rs232PortSettings settings;
                    settings.setPortName(QStringLiteral("COM%1").arg(generation));
                    settings.setBaudRate(generation == 1 ? 9600 : 115200);
                    return FrPortSettings().setRs232Settings(settings);
                }};
    }
    if (name == QLatin1String("product list")) {
        return {FrCfgSettings().filePath(), [](int generation) {
                    return FrCfgSettings().setProductItems({ProductItem(
                            QStringLiteral("Товар %1").arg(generation),
                            qtkit::FixNumber(100, 100 * generation), QStringLiteral("шт."))});
                }};
    }
    if (name == QLatin1String("remembered tags")) {
        return {FrCfgSettings().filePath(), [](int generation) {
                    return FrCfgSettings().setRekvHistory(
                            1008, QStringLiteral("+7900000000%1").arg(generation));
                }};
    }
    if (name == QLatin1String("network port")) {
        return {WebgateConfig().filePath(),
                [](int generation) { return WebgateConfig().setPort(quint16(8000 + generation)); }};
    }
    if (name == QLatin1String("server link")) {
        return {till::TillbaseConfig().filePath(), [](int generation) {
                    return till::TillbaseConfig().setServerHost(
                            QStringLiteral("server%1.example").arg(generation));
                }};
    }
    if (name == QLatin1String("server session")) {
        return {till::TillbaseConfig().filePath(), [](int generation) {
                    till::AppSession session;
                    session.setLogin(QStringLiteral("cashier%1").arg(generation));
                    session.setOwnSerial(QStringLiteral("000%1").arg(generation));
                    return till::TillbaseConfig().setSession(session);
                }};
    }
    if (name == QLatin1String("services queue")) {
        const QString queue = ZunderConfig().servicesQueuePath();
        return {queue, [queue, profile](int generation) {
                    return qtkit::SrvManifest::replace(queueTemplate(profile, generation), queue);
                }};
    }
    if (name == QLatin1String("virtual port pairs")) {
        const QString pairs = profile + QStringLiteral("/TELVO/.config/pairs.json");
        return {pairs, [pairs](int generation) {
                    // The second list outgrows the page of disk a nearly full disk leaves.
                    PairList list(pairs);
                    const int count = generation == 1 ? 1 : 60;
                    for (int number = 0; number < count; ++number) {
                        list.append({number, QStringLiteral("COM%1").arg(2 * number + 1),
                                     QStringLiteral("COM%1").arg(2 * number + 2),
                                     qint64(1000 + number)});
                    }
                    return list.save();
                }};
    }
    // The service's own settings file.
    const QString kovar = QStringLiteral("%1/TELVO/.config/kovar.conf");
    return {qtkit::InitConfig(kovar, false).filePath(), [kovar](int generation) {
                return qtkit::InitConfig(kovar, false)
                        .setlocale(
                                QLocale(generation == 1 ? QLocale::Russian : QLocale::English,
                                        generation == 1 ? QLocale::Russia : QLocale::UnitedStates));
            }};
}

} // namespace

// Every file the programs keep their settings, queues and lists in, on a disk that is full
// or read-only, or made read-only by its user: the old file stays whole, and the writer
// says that it failed. Through a symbolic link the writer changes the link's target.
class TestSettingsWriters : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void failedWriteKeepsTheOldFile_data();
    void failedWriteKeepsTheOldFile();
    void readOnlyFileIsKept_data();
    void readOnlyFileIsKept();
    void linkIsWrittenThrough_data();
    void linkIsWrittenThrough();
};

void TestSettingsWriters::failedWriteKeepsTheOldFile_data()
{
    QTest::addColumn<QString>("writerName");
    QTest::addColumn<QString>("disk");
    // "nearly full": room for a lock file, not for the new content.
    for (const char *disk : {"full", "nearly full", "read-only"}) {
        for (const char *name : WriterNames) {
            QTest::addRow("%s, %s", name, disk)
                    << QString::fromLatin1(name) << QString::fromLatin1(disk);
        }
    }
}

void TestSettingsWriters::failedWriteKeepsTheOldFile()
{
    QFETCH(QString, writerName);
    QFETCH(QString, disk);
    FullDiskProfile profile;
    FullDisk &settingsDisk = profile.disk();
    const Writer file = writer(writerName, profile.path());
    QVERIFY(file.write(1));
    const QByteArray before = contentOf(file.path);
    QVERIFY(!before.isEmpty());
    constexpr qint64 Page = 4096;
    const bool failing = disk == QLatin1String("read-only") ? settingsDisk.makeReadOnly()
                         : disk == QLatin1String("full")    ? settingsDisk.fill()
                                                            : settingsDisk.fill(Page);
    QVERIFY2(failing, qPrintable(settingsDisk.errorString()));

    QVERIFY(!file.write(2));
    QCOMPARE(contentOf(file.path), before);

    // With room again the same writer goes through, and nothing was left behind.
    QVERIFY2(settingsDisk.makeRoom(), qPrintable(settingsDisk.errorString()));
    QVERIFY(file.write(2));
    QVERIFY(contentOf(file.path) != before);
    QCOMPARE(leftBeside(file.path), QStringList());
}

void TestSettingsWriters::readOnlyFileIsKept_data()
{
    addWriterRows();
}

void TestSettingsWriters::readOnlyFileIsKept()
{
    // The tests run as root, whom the kernel lets write any file: the file's own rights
    // must stop the write.
    QFETCH(QString, writerName);
    FullDiskProfile profile;
    const Writer file = writer(writerName, profile.path());
    QVERIFY(file.write(1));
    const QByteArray before = contentOf(file.path);
    QCOMPARE(::chmod(QFile::encodeName(file.path).constData(), 0444), 0);

    LogCapture log;
    QVERIFY(!file.write(2));
    QCOMPARE(contentOf(file.path), before);
    struct stat status = {};
    QCOMPARE(::stat(QFile::encodeName(file.path).constData(), &status), 0);
    QCOMPARE(status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH), mode_t(0));
    const QString reason = QStringLiteral("may not write %1: %2")
                                   .arg(file.path, QString::fromLocal8Bit(strerror(EACCES)));
    QVERIFY2(log.contains(reason), qPrintable(log.messages().join(QLatin1Char('\n'))));
    QCOMPARE(leftBeside(file.path), QStringList());
}

void TestSettingsWriters::linkIsWrittenThrough_data()
{
    addWriterRows();
}

void TestSettingsWriters::linkIsWrittenThrough()
{
    QFETCH(QString, writerName);
    FullDiskProfile profile;
    const Writer file = writer(writerName, profile.path());
    QVERIFY(file.write(1));
    const QByteArray before = contentOf(file.path);
    // Another folder, on another disk when the settings folder has a disk of its own.
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("kept elsewhere"));
    QVERIFY(QFile::copy(file.path, target));
    QVERIFY(QFile::remove(file.path));
    QVERIFY(QFile::link(target, file.path));

    QVERIFY(file.write(2));
    QVERIFY(QFileInfo(file.path).isSymLink());
    QCOMPARE(QFileInfo(file.path).symLinkTarget(), target);
    const QByteArray after = contentOf(target);
    QVERIFY(!after.isEmpty() && after != before);
    QCOMPARE(leftBeside(file.path), QStringList());
    QCOMPARE(leftBeside(target), QStringList());
}

QTEST_GUILESS_MAIN(TestSettingsWriters)
#include "tst_settingswriters.moc"
