#include "qtkit/appversionmanager.h"
#include "qtkit/dircreator.h"
#include "qtkit/durablefile.h"
#include "qtkit/fileconfighelper.h"
#include "qtkit/initconfig.h"
#include "qtkit/loggermanager.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <memory>

#include <sys/stat.h>

using qtkit::InitConfig;

class TestConfig : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void profileFolderRule_data();
    void profileFolderRule();
    void valuesRoundTripThroughTheFile();
    void writeLeavesNoScratchFilesBehind();
    void objectsOnOneFileKeepEachOthersKeys();
    void unwritableFolderReportsFailure();
    void durableWriteReplacesTheWholeFile();
    void failedDurableWriteKeepsTheOldContent_data();
    void failedDurableWriteKeepsTheOldContent();
    void workFolders();
    void versionsAndLocalisations();
    void logFileHoldsContext();
    void logFilesAreOwnerOnlyAndBounded();
    void debugLinesAreMadeOnlyWhenWritten();

private:
    QTemporaryDir m_dir;
};

void TestConfig::init()
{
    qputenv("ALLUSERSPROFILE", m_dir.path().toUtf8());
}

void TestConfig::profileFolderRule_data()
{
    QTest::addColumn<QByteArray>("env");
    QTest::addColumn<bool>("set");
    QTest::addColumn<QString>("expected");
    QTest::newRow("unset") << QByteArray() << false << "/var/lib/TELVO/.config/kovar.conf";
    QTest::newRow("set") << QByteArray("/srv/profile") << true
                         << "/srv/profile/TELVO/.config/kovar.conf";
    QTest::newRow("backslashes") << QByteArray("C:\\ProgramData") << true
                                 << "C:/ProgramData/TELVO/.config/kovar.conf";
}

void TestConfig::profileFolderRule()
{
    QFETCH(QByteArray, env);
    QFETCH(bool, set);
    QFETCH(QString, expected);
    if (set)
        qputenv("ALLUSERSPROFILE", env);
    else
        qunsetenv("ALLUSERSPROFILE");
    const InitConfig config(QStringLiteral("%1/TELVO/.config/kovar.conf"), false);
    QCOMPARE(config.filePath(), expected);
    QCOMPARE(config.settingsPath(), QFileInfo(expected).absolutePath());
}

void TestConfig::valuesRoundTripThroughTheFile()
{
    const QString path = QStringLiteral("%1/TELVO/.config/round.conf");
    {
        InitConfig config(path, true);
        QVERIFY(config.setValue(QStringLiteral("MAIN"), QStringLiteral("port"), 3333));
        QVERIFY(config.setValue(QStringLiteral("MAIN"), QStringLiteral("name"),
                                QStringLiteral("Касса №1")));
        QVERIFY(config.setValue(QStringLiteral("OTHER"), QStringLiteral("list"),
                                QStringList {QStringLiteral("a"), QStringLiteral("b")}));
        QCOMPARE(config.value(QStringLiteral("MAIN"), QStringLiteral("missing"), 7).toInt(), 7);
    }
    // A fresh object reads what the first one wrote, as another process would.
    InitConfig again(path, false);
    QCOMPARE(again.value(QStringLiteral("MAIN"), QStringLiteral("port")).toInt(), 3333);
    QCOMPARE(again.value(QStringLiteral("MAIN"), QStringLiteral("name")).toString(),
             QStringLiteral("Касса №1"));
    QCOMPARE(again.value(QStringLiteral("OTHER"), QStringLiteral("list")).toStringList(),
             (QStringList {QStringLiteral("a"), QStringLiteral("b")}));

    QFile file(again.filePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray raw = file.readAll();
    QVERIFY2(raw.contains(QStringLiteral("Касса №1").toUtf8()), raw.constData());
}

void TestConfig::writeLeavesNoScratchFilesBehind()
{
    InitConfig config(QStringLiteral("%1/atomic/atomic.conf"), true);
    for (int i = 0; i < 5; ++i)
        QVERIFY(config.setValue(QStringLiteral("MAIN"), QStringLiteral("k%1").arg(i), i));
    const QStringList files = QDir(config.settingsPath()).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(files, QStringList {QStringLiteral("atomic.conf")});
}

void TestConfig::objectsOnOneFileKeepEachOthersKeys()
{
    // Every user makes its own short-lived object, in its own thread: two of them writing
    // the same file at once must not drop each other's keys.
    const QString path = m_dir.filePath(QStringLiteral("shared/shared.conf"));
    constexpr int Keys = 40;
    const auto writer = [&path](const QString &group) {
        for (int i = 0; i < Keys; ++i)
            InitConfig(path, true).setValue(group, QStringLiteral("k%1").arg(i), i);
    };
    const std::unique_ptr<QThread> other(QThread::create(writer, QStringLiteral("OTHER")));
    other->start();
    writer(QStringLiteral("MAIN"));
    other->wait();

    const InitConfig config(path, false);
    for (const char *group : {"MAIN", "OTHER"}) {
        for (int i = 0; i < Keys; ++i)
            QCOMPARE(config.value(QLatin1String(group), QStringLiteral("k%1").arg(i), -1).toInt(),
                     i);
    }
}

void TestConfig::unwritableFolderReportsFailure()
{
    QFile blocker(m_dir.filePath(QStringLiteral("blocker")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A file stands where the folder should be.
    InitConfig config(m_dir.filePath(QStringLiteral("blocker/sub/x.conf")), false);
    QVERIFY(!config.setValue(QStringLiteral("MAIN"), QStringLiteral("a"), 1));
    QCOMPARE(config.value(QStringLiteral("MAIN"), QStringLiteral("a"), 5).toInt(), 5);
}

void TestConfig::durableWriteReplacesTheWholeFile()
{
    const QString folder = m_dir.filePath(QStringLiteral("durable"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/table.json");
    QVERIFY(qtkit::DurableFile::write(path, QByteArray(10000, 'a')));
    QVERIFY(qtkit::DurableFile::write(path, "short"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("short"));
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
             QStringList {QStringLiteral("table.json")});
}

void TestConfig::failedDurableWriteKeepsTheOldContent_data()
{
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("reason");
    QTest::newRow("disk full") << ENOSPC << QString::fromLocal8Bit(strerror(ENOSPC));
    QTest::newRow("read-only") << EROFS << QString::fromLocal8Bit(strerror(EROFS));
    QTest::newRow("no folder") << 0 << QString::fromLocal8Bit(strerror(ENOENT));
}

void TestConfig::failedDurableWriteKeepsTheOldContent()
{
    QFETCH(int, failure);
    QFETCH(QString, reason);
    const QString path = failure != 0 ? m_dir.filePath(QStringLiteral("checks.json"))
                                      : m_dir.filePath(QStringLiteral("gone/checks.json"));
    if (failure != 0)
        QVERIFY(qtkit::DurableFile::write(path, "the old content"));
    qtkit::DurableFile::setWriteFailureForTest(failure);
    QString error;
    const bool written = qtkit::DurableFile::write(path, QByteArray(100000, 'n'), &error);
    qtkit::DurableFile::setWriteFailureForTest(0);

    QVERIFY(!written);
    QVERIFY2(error.contains(reason) && error.contains(path), qPrintable(error));
    QFile file(path);
    if (failure != 0) {
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("the old content"));
    }
    QCOMPARE(QDir(m_dir.path())
                     .entryList(QDir::Files | QDir::Hidden)
                     .filter(QStringLiteral(".tmp.")),
             QStringList());
}

void TestConfig::workFolders()
{
    InitConfig::setAppWorkDir(QStringLiteral("TELVO"));
    const InitConfig config(QStringLiteral("%1/TELVO/.config/kovar.conf"), false);
    QCOMPARE(config.workDir(), m_dir.path() + QStringLiteral("/TELVO"));
    QVERIFY(config.loggerPath().startsWith(config.workDir()));
    QVERIFY(qtkit::DirCreator::checkAndCreate(config.runPath()));
    QVERIFY(QFileInfo(config.runPath()).isDir());
}

void TestConfig::versionsAndLocalisations()
{
    qtkit::AppVersionManager::addVersion(
            QStringLiteral("kovar"),
            qtkit::AppVersion(QStringLiteral("0.0.13"), QStringLiteral("2026-12-16T10:20:30")));
    qtkit::AppVersionManager::addLocalisation(QStringLiteral("kovar"));
    qtkit::AppVersionManager::addLocalisation(QStringLiteral("deskpilot"));
    qtkit::AppVersionManager::addLocalisation(QStringLiteral("kovar"));
    const qtkit::AppVersion v = qtkit::AppVersionManager::version(QStringLiteral("kovar"));
    QCOMPARE(v.version(), QStringLiteral("0.0.13"));
    QCOMPARE(v.buildDt(), QDateTime(QDate(2026, 12, 16), QTime(10, 20, 30)));
    QCOMPARE(qtkit::AppVersionManager::localisations(),
             (QStringList {QStringLiteral("kovar"), QStringLiteral("deskpilot")}));
}

void TestConfig::debugLinesAreMadeOnlyWhenWritten()
{
    QVERIFY(LoggerManager::isDebugEnabled());
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    QVERIFY(!LoggerManager::isDebugEnabled());
    QLoggingCategory::setFilterRules(QString());
    QVERIFY(LoggerManager::isDebugEnabled());

    LoggerManager::setDebugOuts(LoggerManager::NoOut);
    QVERIFY(LoggerManager::initLog(m_dir.filePath(QStringLiteral("logs")), 10, QtInfoMsg));
    QVERIFY(!LoggerManager::isDebugEnabled());
    LoggerManager::releaseLog();
    LoggerManager::setDebugOuts(LoggerManager::ConsoleOut);
    QVERIFY(LoggerManager::isDebugEnabled());
}

void TestConfig::logFileHoldsContext()
{
    const QString folder = m_dir.filePath(QStringLiteral("logs"));
    LoggerManager::setDebugOuts(LoggerManager::NoOut);
    QVERIFY(LoggerManager::initLog(folder, 10, QtInfoMsg));
    qDebug() << "below the level";
    qInfo() << "hello" << logvariant(QVariant(5)) << logtab
            << loglist({QStringLiteral("x"), QStringLiteral("y")});
    const QString path = LoggerManager::logFilePath();
    LoggerManager::releaseLog();
    LoggerManager::setDebugOuts(LoggerManager::ConsoleOut);

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    QVERIFY(!text.contains(QLatin1String("below the level")));
    QVERIFY2(text.contains(QLatin1String("hello")), qPrintable(text));
    QVERIFY2(text.contains(QLatin1Char('\t')), qPrintable(text));
    QVERIFY2(text.contains(QLatin1String("x, y")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("logFileHoldsContext")), qPrintable(text));
}

void TestConfig::logFilesAreOwnerOnlyAndBounded()
{
    const QString folder = m_dir.filePath(QStringLiteral("bounded"));
    QVERIFY(QDir().mkpath(folder));
    // A file an older version left readable to every account: moved aside, then dropped.
    const QString path
            = QDir(folder).filePath(QCoreApplication::applicationName() + QStringLiteral(".log"));
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.setPermissions(old.permissions() | QFileDevice::ReadOther);
    }

    const unsigned kept = 2;
    LoggerManager::setDebugOuts(LoggerManager::NoOut);
    QVERIFY(LoggerManager::initLog(folder, kept, QtInfoMsg));
    QCOMPARE(LoggerManager::logFilePath(), path);
    const QString line(64 * 1024, QLatin1Char('x'));
    for (qint64 written = 0; written < 5 * LoggerManager::MaxFileSize; written += line.size())
        qInfo().noquote() << line;
    qInfo() << "last line";
    LoggerManager::releaseLog();
    LoggerManager::setDebugOuts(LoggerManager::ConsoleOut);

    QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
    const QString name = QFileInfo(path).fileName();
    QCOMPARE(names, (QStringList {name, name + QStringLiteral(".1"), name + QStringLiteral(".2")}));
    for (const QString &file : qAsConst(names)) {
        const QString filePath = QDir(folder).filePath(file);
        struct stat info
        {
        };
        QCOMPARE(::stat(QFile::encodeName(filePath).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, mode_t(0600));
        // One line may go beyond the bound before the file is moved aside.
        QVERIFY2(QFileInfo(filePath).size() < LoggerManager::MaxFileSize + 2 * line.size(),
                 qPrintable(file));
    }
    QFile current(path);
    QVERIFY(current.open(QIODevice::ReadOnly));
    QVERIFY(current.readAll().contains("last line"));
}

QTEST_GUILESS_MAIN(TestConfig)
#include "tst_config.moc"
