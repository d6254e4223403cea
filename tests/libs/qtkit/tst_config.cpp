/*
 * Checks the qtkit helpers that keep settings, files, folders, locks and logs on disk, mostly by
 * writing through them and then looking at the result with plain Qt or POSIX calls. The tests
 * share one temporary folder, which init() puts into ALLUSERSPROFILE, so paths starting with "%1"
 * resolve inside it; each test keeps to its own names there. Settings go through InitConfig and
 * are held against what QSettings writes or reads for the same data. The DurableFile tests look at
 * content, rights, links and leftover scratch files after both successful and refused writes. Log
 * outputs, filter rules and the simulated write failure are process-wide, so the tests that change
 * them put them back before they end.
 */
#include "qtkit/appversionmanager.h"
#include "qtkit/dircreator.h"
#include "qtkit/durablefile.h"
#include "qtkit/fileconfighelper.h"
#include "qtkit/initconfig.h"
#include "qtkit/initext.h"
#include "qtkit/loggermanager.h"
#include "qtkit/ownerlockfile.h"
#include "support/environmentoverride.h"
#include "support/fulldisk.h"
#include "support/umaskscope.h"
#include "support/writeas.h"

#include <QDateTime>
#include <QRect>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using qtkit::InitConfig;

namespace {

// A path's rights in octal, as ls and chmod show them; "missing" when it is not there.
QString rightsOf(const QString &path)
{
    struct stat status = {};
    // lstat does not follow links, so for a link these would be the rights of the link itself, not
    // of the file behind it.
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return QStringLiteral("missing");
    // The mask drops the file type bits: a regular file with st_mode 0100640 gives "640".
    return QString::number(status.st_mode & 07777, 8);
}

// Gives the same form as rightsOf(), with no leading zero, so the two can be compared as text:
// 0640 becomes "640".
QString octal(int rights)
{
    return QString::number(rights, 8);
}

// A file that cannot be opened gives a marker instead of an empty array, so a comparison fails
// with a telling text and is not mistaken for an empty file.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// Scratch files carry ".tmp." in the middle of their names, as in "pairs.json.tmp.123.3". Hidden
// files are listed too, so that one starting with a dot would not be missed.
QStringList scratchFilesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".tmp."));
}

} // namespace

class TestConfig : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row, so a row that changes
    // ALLUSERSPROFILE does not affect the next one.
    void init();
    void profileFolderRule_data();
    void profileFolderRule();
    void valuesRoundTripThroughTheFile();
    void writeLeavesNoScratchFilesBehind();
    void iniTextIsWhatQSettingsWrites_data();
    void iniTextIsWhatQSettingsWrites();
    void keysOfOtherWritersAreKept();
    void charactersBeyondTheBasicPlaneAreKept();
    void rewriteOfTheSameSizeIsReadBack();
    void unreadableFileIsNotRewritten();
    void objectsOnOneFileKeepEachOthersKeys();
    void unwritableFolderReportsFailure();
    void durableWriteReplacesTheWholeFile();
    void failedDurableWriteKeepsTheOldContent_data();
    void failedDurableWriteKeepsTheOldContent();
    void durableWriteKeepsOrNarrowsTheRights_data();
    void durableWriteKeepsOrNarrowsTheRights();
    void durableWriteGoesThroughLinks_data();
    void durableWriteGoesThroughLinks();
    void durableWriteRefusesAReadOnlyFile_data();
    void durableWriteRefusesAReadOnlyFile();
    void durableWriteRefusesAnotherAccountsFile_data();
    void durableWriteRefusesAnotherAccountsFile();
    void durableWriteRemovesScratchFilesOfDeadWriters();
    void durableWriteInAFolderItsWriterMayNotList();
    void foldersGetTheirRightsWhateverTheUmask_data();
    void foldersGetTheirRightsWhateverTheUmask();
    void lockFileIsOwnerOnly();
    void workFolders();
    void versionsAndLocalisations();
    void logFileHoldsContext();
    void logFilesAreOwnerOnlyAndBounded();
    void debugLinesAreMadeOnlyWhenWritten();

private:
    // Lives as long as the test object, so files of one test are still there for the later ones. A
    // new test needs a file or folder name of its own.
    QTemporaryDir m_dir;
    EnvironmentOverride m_environment;
};

void TestConfig::init()
{
    m_environment.set("ALLUSERSPROFILE", m_dir.path().toUtf8());
}

void TestConfig::profileFolderRule_data()
{
    QTest::addColumn<QByteArray>("env");
    QTest::addColumn<bool>("set");
    QTest::addColumn<QString>("expected");
    QTest::newRow("unset") << QByteArray() << false << "/var/lib/TELVO/.config/kovar.conf";
    QTest::newRow("set") << QByteArray("/srv/profile") << true
                         << "/srv/profile/TELVO/.config/kovar.conf";
    // Backslashes in the variable come out as slashes, so the path has one form whatever the
    // variable held.
    QTest::newRow("backslashes") << QByteArray("C:\\ProgramData") << true
                                 << "C:/ProgramData/TELVO/.config/kovar.conf";
}

void TestConfig::profileFolderRule()
{
    QFETCH(QByteArray, env);
    QFETCH(bool, set);
    QFETCH(QString, expected);
    // A row without a value passes a null array, and the path is then expected under /var/lib.
    m_environment.set("ALLUSERSPROFILE", set ? env : QByteArray());
    const InitConfig config(QStringLiteral("%1/TELVO/.config/kovar.conf"), false);
    QCOMPARE(config.filePath(), expected);
    // The settings folder is that of the file itself, for example /srv/profile/TELVO/.config for
    // the "set" row.
    QCOMPARE(config.settingsPath(), QFileInfo(expected).absolutePath());
}

void TestConfig::valuesRoundTripThroughTheFile()
{
    // The "%1" is left in place on purpose: both InitConfig objects resolve it themselves and must
    // arrive at the same file.
    const QString path = QStringLiteral("%1/TELVO/.config/round.conf");
    {
        InitConfig config(path, true);
        QVERIFY(config.setValue(QStringLiteral("MAIN"), QStringLiteral("port"), 3333));
        QVERIFY(config.setValue(QStringLiteral("MAIN"), QStringLiteral("name"),
                                QStringLiteral("Касса №1")));
        QVERIFY(config.setValue(QStringLiteral("OTHER"), QStringLiteral("list"),
                                QStringList {QStringLiteral("a"), QStringLiteral("b")}));
        // A key that is not there gives the caller's default, here 7, rather than 0 or an error.
        QCOMPARE(config.value(QStringLiteral("MAIN"), QStringLiteral("missing"), 7).toInt(), 7);
    }
    // A fresh object reads what the first one wrote, as another process would.
    InitConfig again(path, false);
    QCOMPARE(again.value(QStringLiteral("MAIN"), QStringLiteral("port")).toInt(), 3333);
    QCOMPARE(again.value(QStringLiteral("MAIN"), QStringLiteral("name")).toString(),
             QStringLiteral("Касса №1"));
    QCOMPARE(again.value(QStringLiteral("OTHER"), QStringLiteral("list")).toStringList(),
             (QStringList {QStringLiteral("a"), QStringLiteral("b")}));

    // The raw bytes are checked as well, because reading back would succeed even if the Cyrillic
    // text had been written as \x escapes. The file has to hold it as plain UTF-8.
    QFile file(again.filePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray raw = file.readAll();
    QVERIFY2(raw.contains(QStringLiteral("Касса №1").toUtf8()), raw.constData());
}

void TestConfig::writeLeavesNoScratchFilesBehind()
{
    InitConfig config(QStringLiteral("%1/atomic/atomic.conf"), true);
    // Each pass rewrites the whole file, so a scratch file left by any of the five writes would
    // show up in the listing below.
    for (int i = 0; i < 5; ++i)
        QVERIFY(config.setValue(QStringLiteral("MAIN"), QStringLiteral("k%1").arg(i), i));
    const QStringList files = QDir(config.settingsPath()).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(files, QStringList {QStringLiteral("atomic.conf")});
}

void TestConfig::iniTextIsWhatQSettingsWrites_data()
{
    QTest::addColumn<QVariantMap>("entries");
    // An empty map must compose to an empty text, the one case where the check on the written file
    // accepts nothing read.
    QTest::newRow("nothing") << QVariantMap();
    // In the ini format a key without a group, such as "top", belongs to the [General] section. A
    // group really named General therefore needs another spelling in the file, and it is tried in
    // both cases of its first letter. "A-B" and "A" check that groups are ordered by their names,
    // not by the full keys.
    QTest::newRow("groups in name order, General first")
            << QVariantMap {{QStringLiteral("ZZZ/b"), 1},
                            {QStringLiteral("AAA/c"), QStringLiteral("2")},
                            {QStringLiteral("top"), QStringLiteral("v")},
                            {QStringLiteral("A-B/x"), true},
                            {QStringLiteral("A/x"), 1.5},
                            {QStringLiteral("General/g"), 5},
                            {QStringLiteral("general/g"), 6}};
    // Semicolon, comma, equals sign and quotes have a meaning in an ini value (comment, list
    // separator, key separator, quoting), so these values are only kept when they are quoted and
    // escaped.
    QTest::newRow("JSON and Russian text")
            << QVariantMap {{QStringLiteral("FRCFG/json"),
                             QStringLiteral("{\"name\":\"Товар; 1\",\"price\":[1,2]}")},
                            {QStringLiteral("FRCFG/name"), QStringLiteral("Касса №1")},
                            {QStringLiteral("FRCFG/eq"), QStringLiteral("a=b")}};
    // The "\x01" is followed by the hex digit "1": unless that digit is escaped too, a reader
    // would take it as part of the escape. The literal is split in two for the same reason, as the
    // compiler also reads hex digits greedily. A leading "@" marks typed values such as
    // @ByteArray(...), so "@foo" must be told apart from them.
    QTest::newRow("spaces, escapes and control characters")
            << QVariantMap {{QStringLiteral("S/lead"), QStringLiteral(" lead")},
                            {QStringLiteral("S/trail"), QStringLiteral("trail ")},
                            {QStringLiteral("S/ctl"), QStringLiteral("a\tb\nc\x01"
                                                                     "1d\\e\"f\r\a\b\f\v")},
                            {QStringLiteral("S/nul"),
                             QString(QStringLiteral("a") + QChar(0) + QStringLiteral("1"))},
                            {QStringLiteral("S/del"), QStringLiteral("a\x7f")},
                            {QStringLiteral("S/at"), QStringLiteral("@foo")},
                            {QStringLiteral("S/empty"), QString()}};
    // Keys have an escaping of their own: a space becomes %20 and a percent sign %25. Only the
    // first slash separates the group, so "G/sub/key" is the key "sub\key" in section [G].
    QTest::newRow("odd keys") << QVariantMap {{QStringLiteral("G/k e%y"), 1},
                                              {QStringLiteral("Ünï/k"), 2},
                                              {QStringLiteral("G/sub/key"), 3},
                                              {QStringLiteral("G/№"), 4}};
    // Lists of two or more, of one and of no elements are each written differently, so all three
    // are here. The byte array is given its length, 4, because it holds a zero byte that would
    // otherwise end it after "x".
    QTest::newRow("lists, bytes and typed values") << QVariantMap {
            {QStringLiteral("T/list"), QStringList {QStringLiteral("a"), QStringLiteral("b c, d")}},
            {QStringLiteral("T/one"), QStringList {QStringLiteral("a")}},
            {QStringLiteral("T/none"), QStringList()},
            {QStringLiteral("T/mixed"), QVariantList {1, QStringLiteral("x")}},
            {QStringLiteral("T/bytes"), QByteArray("x\0y\xff", 4)},
            {QStringLiteral("T/rect"), QRect(1, 2, 3, 4)},
            {QStringLiteral("T/invalid"), QVariant()},
            {QStringLiteral("T/big"), Q_INT64_C(-12345678901234)},
            {QStringLiteral("T/time"), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC)},
            {QStringLiteral("T/map"), QVariantMap {{QStringLiteral("k"), 1}}}};
}

void TestConfig::iniTextIsWhatQSettingsWrites()
{
    QFETCH(QVariantMap, entries);
    // Each row gets a file named after its tag, so QSettings starts from a file that is not there
    // and merges in nothing from an earlier row.
    const QString path = m_dir.filePath(QStringLiteral("qsettings/%1.conf")
                                                .arg(QLatin1String(QTest::currentDataTag()))
                                                .replace(QLatin1Char(' '), QLatin1Char('_')));
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    {
        // The inner scope closes QSettings before its file is read as raw bytes.
        QSettings settings(path, QSettings::IniFormat);
        // Has to come before any value is set or read. Without it QSettings would write Cyrillic
        // letters as \x escapes, and the text would differ from what compose() makes.
        settings.setIniCodec("UTF-8");
        for (auto it = entries.cbegin(); it != entries.cend(); ++it)
            settings.setValue(it.key(), it.value());
        settings.sync();
        QCOMPARE(settings.status(), QSettings::NoError);
    }
    QFile written(path);
    const QByteArray text = written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray();
    // With no entries QSettings may leave no file at all, so an empty text is accepted for that
    // row only. In the other rows it means the reference could not be read.
    QVERIFY2(!text.isEmpty() || entries.isEmpty(), qPrintable(written.errorString()));
    // Compared byte for byte, so group order, quoting and line ends have to match as well, not
    // just the values a reader would get.
    QCOMPARE(qtkit::IniText::compose(entries), text);
}

void TestConfig::keysOfOtherWritersAreKept()
{
    // Written by hand or by another program through QSettings: every key survives a
    // rewrite, and the file keeps the form QSettings gives it.
    const QString path = m_dir.filePath(QStringLiteral("foreign/foreign.conf"));
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Deliberately not in the form QSettings writes: ZZZ comes before AAA, there are spaces
        // round "=", a comment follows a value, and the list is written with a space after its
        // comma.
        file.write("; a comment\n[ZZZ]\nb = 1 ; after\nz=\"a,b\"\nl=x, y\n[AAA]\nc=Касса\n");
    }
    QVERIFY(InitConfig(path, false).setValue(QStringLiteral("AAA"), QStringLiteral("b"), 3));

    // The expected text is made by QSettings from the same entries in a second file. The values
    // are set as an ini reader would see them: b of ZZZ is the string "1" without its comment, and
    // l is a list of two.
    const QString copy = m_dir.filePath(QStringLiteral("foreign/copy.conf"));
    {
        QSettings settings(copy, QSettings::IniFormat);
        settings.setIniCodec("UTF-8");
        settings.setValue(QStringLiteral("AAA/b"), 3);
        settings.setValue(QStringLiteral("AAA/c"), QStringLiteral("Касса"));
        settings.setValue(QStringLiteral("ZZZ/b"), QStringLiteral("1"));
        settings.setValue(QStringLiteral("ZZZ/z"), QStringLiteral("a,b"));
        settings.setValue(QStringLiteral("ZZZ/l"),
                          QStringList {QStringLiteral("x"), QStringLiteral("y")});
    }
    QFile rewritten(path);
    QFile expected(copy);
    QVERIFY(rewritten.open(QIODevice::ReadOnly));
    QVERIFY(expected.open(QIODevice::ReadOnly));
    // Comments are not part of the expected file, so only keys and values survive a rewrite, with
    // the groups now sorted.
    QCOMPARE(rewritten.readAll(), expected.readAll());
}

void TestConfig::charactersBeyondTheBasicPlaneAreKept()
{
    // U+1F382 is two units in a QString (D83C DF82) but one character of four bytes in UTF-8 (F0
    // 9F 8E 82). Encoding unit by unit would destroy it. The comma makes the value need quotes
    // too.
    const QString name = QStringLiteral("Торт \U0001F382, 1 шт.");
    InitConfig config(QStringLiteral("%1/wide/wide.conf"), true);
    QVERIFY(config.setValue(QStringLiteral("FRCFG"), QStringLiteral("name"), name));
    // Read back with QSettings rather than InitConfig, so a mistake made alike in writing and
    // reading would not cancel out.
    QSettings settings(config.filePath(), QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    QCOMPARE(settings.value(QStringLiteral("FRCFG/name")).toString(), name);
}

void TestConfig::rewriteOfTheSameSizeIsReadBack()
{
    // Values of one length, one after the other, on a disk fast enough for several
    // rewrites within one tick of the file clock: QSettings must not take the new file for
    // the one it read a moment ago.
    const QString folder = m_dir.filePath(QStringLiteral("same"));
    QVERIFY(QDir().mkpath(folder));
    // Has to be set up before the first write, so that all the rewrites land on the tmpfs. Where
    // mounting is not allowed the test still runs, but on a slower disk it may not meet two
    // rewrites within one clock tick.
    const FullDisk memory(folder);
    if (!memory.isMounted())
        qInfo() << "tmpfs not allowed here: rewrites on the test's own disk";
    InitConfig config(folder + QStringLiteral("/same.conf"), true);
    // The values 1000 to 1299 all have four digits, so 300 rewrites leave the file size unchanged
    // and size can never tell a new file from the old one.
    for (int value = 1000; value < 1300; ++value) {
        QVERIFY(config.setValue(QStringLiteral("MAIN"), QStringLiteral("v"), value));
        // A fresh object reads the file each time, so the value cannot come from what the writing
        // object still remembers.
        QCOMPARE(InitConfig(config.filePath(), false)
                         .value(QStringLiteral("MAIN"), QStringLiteral("v"))
                         .toInt(),
                 value);
    }
}

void TestConfig::unreadableFileIsNotRewritten()
{
    const QString path = m_dir.filePath(QStringLiteral("unreadable/u.conf"));
    // The path itself is made as a folder, so "u.conf" exists but cannot be opened as a file, not
    // even by root.
    QVERIFY(QDir().mkpath(path));
    // A folder where the file should be cannot be read, so it is not replaced either.
    InitConfig config(path, false);
    // A write first needs the keys already in the file. When they cannot be read the write must
    // fail, as going on would replace them with the one new key.
    QVERIFY(!config.setValue(QStringLiteral("MAIN"), QStringLiteral("a"), 1));
    QVERIFY(QFileInfo(path).isDir());
}

void TestConfig::objectsOnOneFileKeepEachOthersKeys()
{
    // Every user makes its own short-lived object, in its own thread: two of them writing
    // the same file at once must not drop each other's keys.
    const QString path = m_dir.filePath(QStringLiteral("shared/shared.conf"));
    constexpr int Keys = 40;
    // The result of setValue is not looked at here, since this also runs outside the test's
    // thread; a lost write is found when the keys are read at the end.
    const auto writer = [&path](const QString &group) {
        // A new object for each key means that the whole file is read, changed and replaced 40
        // times per thread. If two such rounds overlapped, the later one would write back a file
        // without the other's key.
        for (int i = 0; i < Keys; ++i)
            InitConfig(path, true).setValue(group, QStringLiteral("k%1").arg(i), i);
    };
    // The thread uses path by reference, so it must be finished before this function returns. No
    // check that could return early may be put between start() and wait().
    const std::unique_ptr<QThread> other(QThread::create(writer, QStringLiteral("OTHER")));
    other->start();
    writer(QStringLiteral("MAIN"));
    other->wait();

    const InitConfig config(path, false);
    for (const char *group : {"MAIN", "OTHER"}) {
        // The default is -1 because a lost "k0" read with no default would give 0, which is just
        // the value expected for it.
        for (int i = 0; i < Keys; ++i)
            QCOMPARE(config.value(QLatin1String(group), QStringLiteral("k%1").arg(i), -1).toInt(),
                     i);
    }
}

void TestConfig::unwritableFolderReportsFailure()
{
    // An empty file is enough to block the folder. Taking away rights would not do, as root could
    // still write.
    QFile blocker(m_dir.filePath(QStringLiteral("blocker")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A file stands where the folder should be.
    InitConfig config(m_dir.filePath(QStringLiteral("blocker/sub/x.conf")), false);
    QVERIFY(!config.setValue(QStringLiteral("MAIN"), QStringLiteral("a"), 1));
    // The value that could not be written is not kept in memory either: the caller gets the
    // default 5, not the 1 from the failed call.
    QCOMPARE(config.value(QStringLiteral("MAIN"), QStringLiteral("a"), 5).toInt(), 5);
}

void TestConfig::durableWriteReplacesTheWholeFile()
{
    const QString folder = m_dir.filePath(QStringLiteral("durable"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/table.json");
    // The first content is far longer than the second, so a write over the old bytes that did not
    // cut the file would leave a tail of "a" after "short".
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
    // The failure is simulated with an errno value, and the expected words come from strerror, so
    // the check holds in whatever language the system reports.
    QTest::newRow("disk full") << ENOSPC << QString::fromLocal8Bit(strerror(ENOSPC));
    QTest::newRow("read-only") << EROFS << QString::fromLocal8Bit(strerror(EROFS));
    // Zero stands for no simulated failure. The write fails by itself with ENOENT, because the
    // folder "gone" is never made and DurableFile does not create it.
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
    // The failure is set for the whole process and goes back to 0 right after the write, ahead of
    // the checks. A failing check returns from the function at once and would otherwise leave it
    // on for the following tests.
    qtkit::DurableFile::setWriteFailureForTest(failure);
    QString error;
    // 100000 bytes against the short old content: had any of them reached the real file, it could
    // not still read "the old content".
    const bool written = qtkit::DurableFile::write(path, QByteArray(100000, 'n'), &error);
    qtkit::DurableFile::setWriteFailureForTest(0);

    QVERIFY(!written);
    // The message must name both the cause and the file, as it is what the caller can show or log.
    QVERIFY2(error.contains(reason) && error.contains(path), qPrintable(error));
    QFile file(path);
    // The "no folder" row never had a file, so there is no old content to look for.
    if (failure != 0) {
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("the old content"));
    }
    QCOMPARE(QDir(m_dir.path())
                     .entryList(QDir::Files | QDir::Hidden)
                     .filter(QStringLiteral(".tmp.")),
             QStringList());
}

void TestConfig::durableWriteKeepsOrNarrowsTheRights_data()
{
    QTest::addColumn<int>("umask");
    // Rights of the file before the write, with -1 for a file that is not there yet.
    QTest::addColumn<int>("before");
    QTest::addColumn<bool>("ownerOnly");
    QTest::addColumn<int>("after");
    QTest::newRow("kept") << 022 << 0640 << false << 0640;
    QTest::newRow("kept readable") << 022 << 0644 << false << 0644;
    QTest::newRow("kept owner-only") << 022 << 0600 << false << 0600;
    // OwnerOnly takes the group's and others' bits from a file that already has them, whereas
    // AsBefore keeps them in the rows above.
    QTest::newRow("narrowed") << 022 << 0644 << true << 0600;
    QTest::newRow("new") << 022 << -1 << false << 0600;
    QTest::newRow("new owner-only") << 022 << -1 << true << 0600;
    // An umask of 0 takes nothing away, so 0600 has to come from the writer itself.
    QTest::newRow("new, umask open") << 0 << -1 << false << 0600;
    // Without its write bit the file would be read-only to the next write.
    QTest::newRow("new, umask takes the owner's write") << 0277 << -1 << false << 0600;
}

void TestConfig::durableWriteKeepsOrNarrowsTheRights()
{
    QFETCH(int, umask);
    QFETCH(int, before);
    QFETCH(bool, ownerOnly);
    QFETCH(int, after);
    // The extra parentheses are needed: without them the line would declare a function taking a
    // mode_t, and no umask would be set.
    const UmaskScope mask((mode_t(umask)));
    const QString path = m_dir.filePath(
            QStringLiteral("rights-%1.conf").arg(QLatin1String(QTest::currentDataTag())));
    if (before >= 0) {
        // The first write only makes the file; chmod, which the umask does not touch, then gives
        // it exactly the rights of the row.
        QVERIFY(qtkit::DurableFile::write(path, "old"));
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(before)), 0);
    }
    QVERIFY(qtkit::DurableFile::write(path, "new", nullptr,
                                      ownerOnly ? qtkit::DurableFile::Access::OwnerOnly
                                                : qtkit::DurableFile::Access::AsBefore));
    QCOMPARE(rightsOf(path), octal(after));
}

void TestConfig::durableWriteGoesThroughLinks_data()
{
    // The path written first, each link leading to the next, the file last; "shm:" puts
    // the file on another file system, where a scratch file beside the link could not be
    // renamed to.
    QTest::addColumn<QStringList>("chain");
    // Tells whether the links hold relative or absolute targets. A relative one must be resolved
    // from the link's own folder, not from the working directory.
    QTest::addColumn<bool>("relative");
    QTest::addColumn<bool>("fileThere");
    QTest::newRow("beside") << QStringList {QStringLiteral("here/kovar.conf"),
                                            QStringLiteral("here/kovar.real.conf")}
                            << false << true;
    QTest::newRow("into another folder")
            << QStringList {QStringLiteral("here/kovar.conf"), QStringLiteral("there/kovar.conf")}
            << false << true;
    QTest::newRow("relative, into another folder")
            << QStringList {QStringLiteral("here/kovar.conf"), QStringLiteral("there/kovar.conf")}
            << true << true;
    QTest::newRow("chain of links")
            << QStringList {QStringLiteral("here/kovar.conf"), QStringLiteral("there/link.conf"),
                            QStringLiteral("third/kovar.conf")}
            << true << true;
    QTest::newRow("file not there yet")
            << QStringList {QStringLiteral("here/kovar.conf"), QStringLiteral("there/kovar.conf")}
            << false << false;
    QTest::newRow("onto another file system")
            << QStringList {QStringLiteral("here/kovar.conf"), QStringLiteral("shm:kovar.conf")}
            << false << true;
}

void TestConfig::durableWriteGoesThroughLinks()
{
    QFETCH(QStringList, chain);
    QFETCH(bool, relative);
    QFETCH(bool, fileThere);
    // A folder for each row, since the rows use the same names and symlink() fails when the name
    // is taken.
    QTemporaryDir base;
    // Declared outside the loop so that the folder in /dev/shm lasts until the end of the test;
    // inside, it would be deleted before the file is written.
    std::unique_ptr<QTemporaryDir> shm;
    QStringList paths;
    for (const QString &entry : qAsConst(chain)) {
        if (entry.startsWith(QLatin1String("shm:"))) {
            struct stat shmStatus = {};
            struct stat baseStatus = {};
            // The row only means something if the two folders have different device numbers,
            // because rename() works only within one file system. Otherwise, or without /dev/shm,
            // it is skipped.
            if (::stat("/dev/shm", &shmStatus) != 0
                || ::stat(QFile::encodeName(base.path()).constData(), &baseStatus) != 0
                || shmStatus.st_dev == baseStatus.st_dev)
                QSKIP("/dev/shm is no other file system here");
            shm = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/kovar-XXXXXX"));
            QVERIFY(shm->isValid());
            // Cuts off the four characters of "shm:", leaving "kovar.conf".
            paths << shm->filePath(entry.mid(4));
        } else {
            paths << base.filePath(entry);
        }
        QVERIFY(QDir().mkpath(QFileInfo(paths.last()).path()));
    }
    QStringList linkTexts;
    // Links each path to the next, so a chain of three makes two links and the last path stays for
    // the file. In the relative rows "here/kovar.conf" gets the text "../there/kovar.conf".
    for (int i = 0; i + 1 < paths.size(); ++i) {
        linkTexts
                << (relative ? QDir(QFileInfo(paths.at(i)).path()).relativeFilePath(paths.at(i + 1))
                             : paths.at(i + 1));
        QCOMPARE(::symlink(QFile::encodeName(linkTexts.last()).constData(),
                           QFile::encodeName(paths.at(i)).constData()),
                 0);
    }
    const QString file = paths.last();
    // Without a file the last link leads nowhere, and the write has to create its target rather
    // than put a file in the link's place.
    if (fileThere) {
        QVERIFY(qtkit::DurableFile::write(file, "old"));
        // 0640 differs from the 0600 a new file gets, so the check of the rights tells a file
        // whose rights were kept from one made afresh.
        QCOMPARE(::chmod(QFile::encodeName(file).constData(), 0640), 0);
    }

    QString error;
    QVERIFY2(qtkit::DurableFile::write(paths.first(), "new", &error), qPrintable(error));

    // A rename onto the path that was given would replace the first link with a plain file, so
    // each link must still be one and lead to the next path.
    for (int i = 0; i + 1 < paths.size(); ++i) {
        QVERIFY2(QFileInfo(paths.at(i)).isSymLink(), qPrintable(paths.at(i)));
        QCOMPARE(QFile::decodeName(QFile::encodeName(QFileInfo(paths.at(i)).symLinkTarget())),
                 QFileInfo(paths.at(i + 1)).absoluteFilePath());
    }
    QCOMPARE(contentOf(file), QByteArray("new"));
    QCOMPARE(rightsOf(file), octal(fileThere ? 0640 : 0600));
    // The scratch file might have been made beside a link or beside the file, so all the folders
    // of the chain are searched.
    for (const QString &path : qAsConst(paths))
        QCOMPARE(scratchFilesIn(QFileInfo(path).path()), QStringList());
}

void TestConfig::durableWriteRefusesAReadOnlyFile_data()
{
    QTest::addColumn<int>("rights");
    QTest::addColumn<bool>("throughLink");
    QTest::newRow("no write bit") << 0444 << false;
    QTest::newRow("owner's read only") << 0400 << false;
    QTest::newRow("through a link") << 0444 << true;
}

void TestConfig::durableWriteRefusesAReadOnlyFile()
{
    // The user's "read-only" holds for root as well, whom the kernel lets write anything.
    QFETCH(int, rights);
    QFETCH(bool, throughLink);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("frportsettings.conf"));
    QVERIFY(qtkit::DurableFile::write(file, "kept"));
    // Done after the write that creates the file, because DurableFile would refuse a file that is
    // already read-only.
    QCOMPARE(::chmod(QFile::encodeName(file).constData(), mode_t(rights)), 0);
    const QString path = throughLink ? dir.filePath(QStringLiteral("link.conf")) : file;
    if (throughLink)
        QVERIFY(QFile::link(file, path));

    QString error;
    QVERIFY(!qtkit::DurableFile::write(path, "new", &error));
    // The message names the path the caller gave, which in the last row is the link and not the
    // file it leads to.
    QVERIFY2(error.contains(path) && error.contains(QString::fromLocal8Bit(strerror(EACCES))),
             qPrintable(error));
    QCOMPARE(contentOf(file), QByteArray("kept"));
    QCOMPARE(rightsOf(file), octal(rights));
    QCOMPARE(scratchFilesIn(dir.path()), QStringList());
}

void TestConfig::durableWriteRefusesAnotherAccountsFile_data()
{
    QTest::addColumn<bool>("ownFile");
    // What writeAs() returns: 0 when the other account could write, 1 when the write was refused.
    QTest::addColumn<int>("result");
    QTest::newRow("its own file") << true << 0;
    QTest::newRow("root's file") << false << 1;
}

void TestConfig::durableWriteRefusesAnotherAccountsFile()
{
    // In a folder every account may write, only the file's rights keep another account
    // from replacing it.
    QFETCH(bool, ownFile);
    QFETCH(int, result);
    // Giving a file to another account and acting as that account both take root, so an ordinary
    // test run skips this.
    if (::geteuid() != 0)
        QSKIP("Writing as another account needs root");
    const passwd *nobody = ::getpwnam("nobody");
    if (!nobody)
        QSKIP("There is no account nobody");
    QTemporaryDir dir;
    // QTemporaryDir makes its folder for the owner only. 0711 lets the other account pass through
    // to the folder inside without listing this one.
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0711), 0);
    const QString open = dir.filePath(QStringLiteral("open"));
    QVERIFY(QDir().mkdir(open));
    const QString file = open + QStringLiteral("/services.q");
    // Written before the folder is opened up: root writes nothing in a folder of its own
    // that other accounts may change.
    QVERIFY(qtkit::DurableFile::write(file, "kept"));
    // There is no sticky bit, so the kernel alone would let any account rename a new file over
    // root's. The refusal must come from DurableFile looking at the file.
    QCOMPARE(::chmod(QFile::encodeName(open).constData(), 0777), 0);
    QCOMPARE(::chmod(QFile::encodeName(file).constData(), 0644), 0);
    // With 0644 only the owner may write, so changing the owner is what separates the two rows.
    if (ownFile)
        QCOMPARE(::chown(QFile::encodeName(file).constData(), nobody->pw_uid, nobody->pw_gid), 0);

    QCOMPARE(writeAs(nobody->pw_uid, nobody->pw_gid, file), result);
    QCOMPARE(contentOf(file), QByteArray(ownFile ? "new" : "kept"));
    QCOMPARE(scratchFilesIn(open), QStringList());
}

// A folder that its owner may write and enter, but not list: the file is written all the same.
void TestConfig::durableWriteInAFolderItsWriterMayNotList()
{
    if (::geteuid() != 0)
        QSKIP("Writing as another account needs root");
    const passwd *nobody = ::getpwnam("nobody");
    if (!nobody)
        QSKIP("There is no account nobody");
    QTemporaryDir dir;
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0711), 0);
    const QString unlisted = dir.filePath(QStringLiteral("unlisted"));
    QVERIFY(QDir().mkdir(unlisted));
    QCOMPARE(::chown(QFile::encodeName(unlisted).constData(), nobody->pw_uid, nobody->pw_gid), 0);
    // 0300 is write and enter without read: files can be made and renamed here, but a search for
    // old scratch files cannot list the folder and must not make the write fail.
    QCOMPARE(::chmod(QFile::encodeName(unlisted).constData(), 0300), 0);
    const QString file = unlisted + QStringLiteral("/pairs.json");

    QCOMPARE(writeAs(nobody->pw_uid, nobody->pw_gid, file), 0);

    QCOMPARE(contentOf(file), QByteArray("new"));
    // The test itself runs as root and can list the folder in spite of its rights.
    QCOMPARE(scratchFilesIn(unlisted), QStringList());
}

void TestConfig::durableWriteRemovesScratchFilesOfDeadWriters()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("pairs.json"));
    QVERIFY(qtkit::DurableFile::write(file, "old"));
    // A short process supplies a process id that belonged to someone and is free again. The id is
    // taken before waitForFinished(), as QProcess gives 0 once the program has ended.
    QProcess ended;
    ended.start(QStringLiteral("true"), QStringList());
    QVERIFY(ended.waitForStarted());
    const qint64 dead = ended.processId();
    QVERIFY(ended.waitForFinished());
    const qint64 own = QCoreApplication::applicationPid();
    // The parent process stands for a writer in another program that is still at work.
    const qint64 alive = ::getppid();

    struct Left
    {
        // Scratch names are the file's name, ".tmp.", the writer's process id and a number, and a
        // file is judged by this name alone: the ones made here are empty.
        QString name;
        bool stays;
    };
    // Only the first entry may go: it has this file's name, a dead process id and exactly the
    // expected form. The last two break the form, with a suffix and with a letter before the id,
    // so they are not taken for scratch files.
    const QVector<Left> left {
            {QStringLiteral("pairs.json.tmp.%1.3").arg(dead), false},
            {QStringLiteral("pairs.json.tmp.%1.4").arg(alive), true},
            // A writer in another thread of this process.
            {QStringLiteral("pairs.json.tmp.%1.999999").arg(own), true},
            // Another file's, which its own next write takes care of.
            {QStringLiteral("checks.json.tmp.%1.3").arg(dead), true},
            {QStringLiteral("pairs.json.tmp.%1.3.kept").arg(dead), true},
            {QStringLiteral("pairs.json.tmp.x%1.3").arg(dead), true},
    };
    // Laid out after the first write of "pairs.json", since the clean-up is part of a write and
    // would already have run.
    for (const Left &scratch : left) {
        QFile out(dir.filePath(scratch.name));
        QVERIFY(out.open(QIODevice::WriteOnly));
    }

    QVERIFY(qtkit::DurableFile::write(file, "new"));

    QCOMPARE(contentOf(file), QByteArray("new"));
    // Checks both ways: the dead writer's file is gone and the others are still there.
    for (const Left &scratch : left)
        QVERIFY2(QFileInfo::exists(dir.filePath(scratch.name)) == scratch.stays,
                 qPrintable(scratch.name));
}

void TestConfig::foldersGetTheirRightsWhateverTheUmask_data()
{
    QTest::addColumn<int>("umask");
    // Rights of a top folder made beforehand, or -1 when it is left for DirCreator to make.
    QTest::addColumn<int>("existingTop");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<int>("rights");
    QTest::newRow("usual umask") << 022 << -1 << false << 0700;
    QTest::newRow("open umask") << 0 << -1 << false << 0700;
    // Under this umask a plain mkdir gives at most 0500, a folder in which an ordinary user could
    // not make the next one. The rights must be set at each level before going deeper.
    QTest::newRow("umask takes the owner's") << 0277 << -1 << false << 0700;
    // The umask would cut the 0750 asked for down to 0700, so the rights have to be set apart from
    // the mkdir call.
    QTest::newRow("asked wider than the umask") << 077 << -1 << true << 0750;
    QTest::newRow("existing folder kept") << 022 << 0755 << false << 0700;
}

void TestConfig::foldersGetTheirRightsWhateverTheUmask()
{
    QFETCH(int, umask);
    QFETCH(int, existingTop);
    QFETCH(bool, asked);
    QFETCH(int, rights);
    const UmaskScope mask((mode_t(umask)));
    const QString top = m_dir.filePath(QLatin1String(QTest::currentDataTag()));
    if (existingTop >= 0) {
        QVERIFY(QDir().mkdir(top));
        QCOMPARE(::chmod(QFile::encodeName(top).constData(), mode_t(existingTop)), 0);
    }
    const QString made = top + QStringLiteral("/TELVO/checks/pending");
    // These flags together are 0750, the rights expected in the row that asks for them.
    const QFileDevice::Permissions askedRights = QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                 | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                                 | QFileDevice::ExeGroup;
    QVERIFY(asked ? qtkit::DirCreator::checkAndCreate(made, askedRights)
                  : qtkit::DirCreator::checkAndCreate(made));

    // Every folder made on the way, not only the last.
    const QStringList folders {top, top + QStringLiteral("/TELVO"),
                               top + QStringLiteral("/TELVO/checks"), made};
    for (const QString &folder : folders) {
        QVERIFY(QFileInfo(folder).isDir());
        // A top folder that was there before keeps its own rights, 0755 in the last row, while the
        // folders made below it get 0700.
        QCOMPARE(rightsOf(folder), octal(folder == top && existingTop >= 0 ? existingTop : rights));
    }
}

void TestConfig::lockFileIsOwnerOnly()
{
    // With this usual umask a lock file made with 0666 would end up as 0644, readable to every
    // account.
    const UmaskScope mask(022);
    const QString path = m_dir.filePath(QStringLiteral("locked.conf.lock"));
    {
        qtkit::OwnerLockFile lock(path);
        QVERIFY(lock.tryLock(0));
        QCOMPARE(rightsOf(path), QStringLiteral("600"));
        // A second object is refused even within the same process, and a timeout of 0 makes it
        // answer at once instead of waiting for the first.
        QVERIFY(!qtkit::OwnerLockFile(path).tryLock(0));
    }
    // The lock file goes away with the object that held it, so none is left to block a later
    // start.
    QVERIFY(!QFileInfo::exists(path));
}

void TestConfig::workFolders()
{
    // The work folder's name is set for the whole class, so it has to be there before the object
    // below is asked for its paths.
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
    // Added a second time on purpose: the list must hold it once, at the place of its first
    // adding.
    qtkit::AppVersionManager::addLocalisation(QStringLiteral("kovar"));
    const qtkit::AppVersion v = qtkit::AppVersionManager::version(QStringLiteral("kovar"));
    QCOMPARE(v.version(), QStringLiteral("0.0.13"));
    QCOMPARE(v.buildDt(), QDateTime(QDate(2026, 12, 16), QTime(10, 20, 30)));
    QCOMPARE(qtkit::AppVersionManager::localisations(),
             (QStringList {QStringLiteral("kovar"), QStringLiteral("deskpilot")}));
}

void TestConfig::debugLinesAreMadeOnlyWhenWritten()
{
    // The test relies on debug output being on at this point, so tests that turn the console off
    // have to turn it on again.
    QVERIFY(LoggerManager::isDebugEnabled());
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    QVERIFY(!LoggerManager::isDebugEnabled());
    QLoggingCategory::setFilterRules(QString());
    QVERIFY(LoggerManager::isDebugEnabled());

    // With the console off and the file log starting at QtInfoMsg, no output is left that takes
    // debug lines, so the answer must be no even though the Qt category allows them.
    LoggerManager::setDebugOuts(LoggerManager::NoOut);
    QVERIFY(LoggerManager::initLog(m_dir.filePath(QStringLiteral("logs")), 10, QtInfoMsg));
    QVERIFY(!LoggerManager::isDebugEnabled());
    LoggerManager::releaseLog();
    // Console output returns only after the log is released, and this also restores the state the
    // other tests start from.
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
    // Released before the file is read and before anything is checked, so a failed check cannot
    // leave later tests writing into this log.
    LoggerManager::releaseLog();
    LoggerManager::setDebugOuts(LoggerManager::ConsoleOut);

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    QVERIFY(!text.contains(QLatin1String("below the level")));
    QVERIFY2(text.contains(QLatin1String("hello")), qPrintable(text));
    QVERIFY2(text.contains(QLatin1Char('\t')), qPrintable(text));
    QVERIFY2(text.contains(QLatin1String("x, y")), qPrintable(text));
    // The function name comes from the context Qt attaches to a message. Release builds have it
    // only if QT_MESSAGELOGCONTEXT is defined, and this check would fail without it.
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

    // Counts the files moved aside, not the current one, so 2 means three files in all: the log
    // itself, ".1" and ".2".
    const unsigned kept = 2;
    LoggerManager::setDebugOuts(LoggerManager::NoOut);
    QVERIFY(LoggerManager::initLog(folder, kept, QtInfoMsg));
    QCOMPARE(LoggerManager::logFilePath(), path);
    const QString line(64 * 1024, QLatin1Char('x'));
    // Five times the bound is more than the three files can hold, so the oldest, including the
    // file made beforehand, have to be dropped. Only the text is counted here, without what the
    // logger adds to each line.
    for (qint64 written = 0; written < 5 * LoggerManager::MaxFileSize; written += line.size())
        qInfo().noquote() << line;
    qInfo() << "last line";
    LoggerManager::releaseLog();
    LoggerManager::setDebugOuts(LoggerManager::ConsoleOut);

    QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
    const QString name = QFileInfo(path).fileName();
    QCOMPARE(names, (QStringList {name, name + QStringLiteral(".1"), name + QStringLiteral(".2")}));
    // The rights are checked on the moved files too: the old one, readable to all, would show up
    // here if it had been kept.
    for (const QString &file : qAsConst(names)) {
        const QString filePath = QDir(folder).filePath(file);
        QCOMPARE(rightsOf(filePath), QStringLiteral("600"));
        // One line may go beyond the bound before the file is moved aside.
        QVERIFY2(QFileInfo(filePath).size() < LoggerManager::MaxFileSize + 2 * line.size(),
                 qPrintable(file));
    }
    QFile current(path);
    QVERIFY(current.open(QIODevice::ReadOnly));
    // The newest message must be in the file without a number; the numbered ones hold what came
    // before.
    QVERIFY(current.readAll().contains("last line"));
}

// Runs with a QCoreApplication only, so no display is needed; the application name, process id and
// QProcess used above work with that.
QTEST_GUILESS_MAIN(TestConfig)
#include "tst_config.moc"
