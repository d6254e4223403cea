/*
 * Checks how a queue file of services is written from a template, read back and replaced.
 * Constructing a SrvManifest writes a missing queue from the template but reads an existing one as
 * it stands, while SrvManifest::replace() puts the template over it. Every row starts in a fresh
 * temporary folder, and the tests judge by the result, the captured log and the bytes left at
 * queuePath(). A LogCapture has to exist before the call whose messages it should catch.
 */
#include "qtkit/srvmanifest.h"

#include "support/logcapture.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <unistd.h>

using qtkit::ExeInstance;
using qtkit::SrvManifest;

namespace {

// The leading colon makes this a path into the program's Qt resources. Tests compare the written
// queue with its bytes.
const QString TEMPLATE = QStringLiteral(":/srv/base.queue");

// The names in the manifest's order and spelling, with nothing trimmed, sorted or dropped.
QStringList instanceNames(const SrvManifest &manifest)
{
    QStringList list;
    // Held in a const local, so the loop iterates without detaching the list.
    const QList<ExeInstance> instances = manifest.instances();
    for (const ExeInstance &instance : instances)
        list << instance.name();
    return list;
}

// A file that cannot be opened gives the same empty array as an empty file. Where that matters,
// the tests also check whether the file exists or list its folder.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes the missing folders first, since opening a file for writing does not. An existing file is
// cut to nothing before the bytes go in.
bool write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).absolutePath()) && file.open(QIODevice::WriteOnly)
           && file.write(bytes) == bytes.size();
}

} // namespace

class TestSrvManifest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls this before every test function and every data row, so no row sees a queue that
    // another one left.
    void init();
    void missingQueueIsWrittenFromTheTemplate_data();
    void missingQueueIsWrittenFromTheTemplate();
    void existingQueueIsReadAsItStands_data();
    void existingQueueIsReadAsItStands();
    void brokenTemplateWritesNothing_data();
    void brokenTemplateWritesNothing();
    void unreadableQueue();
    void unwritableFolder();
    void replaceWritesTheTemplateOverTheQueue_data();
    void replaceWritesTheTemplateOverTheQueue();
    void failedReplaceKeepsTheOldQueue_data();
    void failedReplaceKeepsTheOldQueue();

private:
    QString queuePath() const;

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestSrvManifest::init()
{
    // Assigning the new folder destroys the old QTemporaryDir, which deletes its folder with all
    // that is in it.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Two folders lie between the temporary folder and the queue, and neither exists at first, so
// writing the queue also takes making them.
QString TestSrvManifest::queuePath() const
{
    return m_dir->filePath(QStringLiteral("settings/svcwarden/services.q"));
}

// A template may be a resource or a plain file; both must give the same queue.
void TestSrvManifest::missingQueueIsWrittenFromTheTemplate_data()
{
    QTest::addColumn<bool>("fromResource");
    QTest::newRow("resource") << true;
    QTest::newRow("file") << false;
}

void TestSrvManifest::missingQueueIsWrittenFromTheTemplate()
{
    QFETCH(bool, fromResource);
    QString templatePath = TEMPLATE;
    if (!fromResource) {
        templatePath = m_dir->filePath(QStringLiteral("template.queue"));
        QVERIFY(QFile::copy(TEMPLATE, templatePath));
    }

    const SrvManifest manifest(templatePath, queuePath(), m_dir->path(), m_dir->path());
    QVERIFY(manifest.isValid());
    // All services of the template, in its order. The fourth, zunder.exe, is the one
    // replaceWritesTheTemplateOverTheQueue() picks out by its index.
    QCOMPARE(instanceNames(manifest),
             (QStringList {QStringLiteral("relayd.exe"), QStringLiteral("tillbase.exe"),
                           QStringLiteral("slipd.exe"), QStringLiteral("zunder.exe"),
                           QStringLiteral("webgate.exe"), QStringLiteral("pulsegate.exe"),
                           QStringLiteral("patchwell")}));
    // The queue is a copy byte for byte, not the parsed template written out anew.
    QCOMPARE(contents(queuePath()), contents(TEMPLATE));
    // Nothing but the queue is left in its folder.
    QCOMPARE(QDir(QFileInfo(queuePath()).absolutePath()).entryList(QDir::Files | QDir::Hidden),
             QStringList {QStringLiteral("services.q")});
}

void TestSrvManifest::existingQueueIsReadAsItStands_data()
{
    QTest::addColumn<QByteArray>("queue");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("logLine");

    // A leading blank, capitals and even an empty name are kept. Only a name that is absent or not
    // a text makes a queue invalid, as the last rows show.
    QTest::newRow("names as spelt")
            << QByteArray(R"({"defaultExePath": null, "services": [{"name": " zunder.exe"},
                           {"name": "KOVAR.EXE", "exePath": "C:/x"}, {"name": ""}]})")
            << true
            << QStringList {QStringLiteral(" zunder.exe"), QStringLiteral("KOVAR.EXE"), QString()}
            << QString();
    QTest::newRow("no services") << QByteArray(R"({"services": []})") << true << QStringList()
                                 << QString();
    QTest::newRow("not JSON") << QByteArray("{\"services\": [") << false << QStringList()
                              << "is not valid";
    // An empty file still exists, so it is read and found broken, not filled from the template.
    QTest::newRow("empty file") << QByteArray() << false << QStringList() << "is not valid";
    QTest::newRow("a list") << QByteArray(R"([{"name": "zunder.exe"}])") << false << QStringList()
                            << "no list of services";
    QTest::newRow("services not a list") << QByteArray(R"({"services": {"name": "zunder.exe"}})")
                                         << false << QStringList() << "no list of services";
    // One bad row spoils the whole queue: the good first row is not listed either. The log counts
    // from 1, so the second row is "service 2".
    QTest::newRow("row without a name")
            << QByteArray(R"({"services": [{"name": "zunder.exe"}, {"exePath": null}]})") << false
            << QStringList() << "service 2 has no name";
    QTest::newRow("row not an object") << QByteArray(R"({"services": ["zunder.exe"]})") << false
                                       << QStringList() << "service 1 has no name";
    QTest::newRow("name not a text") << QByteArray(R"({"services": [{"name": 7}]})") << false
                                     << QStringList() << "service 1 has no name";
}

void TestSrvManifest::existingQueueIsReadAsItStands()
{
    QFETCH(QByteArray, queue);
    QFETCH(bool, valid);
    QFETCH(QStringList, names);
    QFETCH(QString, logLine);
    QVERIFY(write(queuePath(), queue));

    // The constructor already reads the queue and logs, so the capture has to start before it.
    LogCapture log;
    const SrvManifest manifest(TEMPLATE, queuePath(), m_dir->path(), m_dir->path());
    QCOMPARE(manifest.isValid(), valid);
    QCOMPARE(instanceNames(manifest), names);
    if (!logLine.isEmpty())
        QVERIFY2(log.contains(logLine), qPrintable(log.messages().join(QLatin1Char('\n'))));
    // The template never replaces a queue that exists, broken or not.
    QCOMPARE(contents(queuePath()), queue);
}

void TestSrvManifest::brokenTemplateWritesNothing_data()
{
    QTest::addColumn<QString>("templateName");
    QTest::addColumn<QByteArray>("templateBytes");
    QTest::addColumn<QString>("logLine");

    // A name with a colon is used as a resource path. A plain name with no bytes stands for a file
    // that is never made.
    QTest::newRow("no such resource") << ":/run.queue" << QByteArray() << "cannot be read";
    QTest::newRow("no such file") << "missing.queue" << QByteArray() << "cannot be read";
    QTest::newRow("not JSON") << "broken.queue" << QByteArray("{\"services\": [{\"name\"")
                              << "is not valid";
    // For a template the log need only say that it is not valid; a queue with the same flaw is
    // reported by the number of its service.
    QTest::newRow("row without a name")
            << "broken.queue" << QByteArray(R"({"services": [{"description": "x"}]})")
            << "is not valid";
}

void TestSrvManifest::brokenTemplateWritesNothing()
{
    QFETCH(QString, templateName);
    QFETCH(QByteArray, templateBytes);
    QFETCH(QString, logLine);
    QString templatePath = templateName;
    if (!templateName.startsWith(QLatin1Char(':'))) {
        templatePath = m_dir->filePath(templateName);
        if (!templateBytes.isEmpty())
            QVERIFY(write(templatePath, templateBytes));
    }

    LogCapture log;
    const SrvManifest manifest(templatePath, queuePath(), m_dir->path(), m_dir->path());
    QVERIFY(!manifest.isValid());
    QVERIFY(manifest.instances().isEmpty());
    QVERIFY2(log.contains(logLine), qPrintable(log.messages().join(QLatin1Char('\n'))));
    // A queue left behind here would be taken as it stands by the next manifest, even once the
    // template is mended.
    QVERIFY(!QFileInfo::exists(queuePath()));
}

void TestSrvManifest::unreadableQueue()
{
    // A folder where the queue should be: it exists, so it is not replaced, and it cannot
    // be read.
    QVERIFY(QDir().mkpath(queuePath()));
    LogCapture log;
    const SrvManifest manifest(TEMPLATE, queuePath(), m_dir->path(), m_dir->path());
    QVERIFY(!manifest.isValid());
    QVERIFY(log.contains(QStringLiteral("cannot be read")));
}

void TestSrvManifest::unwritableFolder()
{
    // A file where the queue's folder should be.
    QVERIFY(write(m_dir->filePath(QStringLiteral("settings/svcwarden")), "not a folder"));
    LogCapture log;
    const SrvManifest manifest(TEMPLATE, queuePath(), m_dir->path(), m_dir->path());
    QVERIFY(!manifest.isValid());
    // Root's programs find the way blocked before they write anything.
    const QString said = ::geteuid() == 0
                                 ? QStringLiteral("the way cannot be walked: %1")
                                           .arg(QString::fromLocal8Bit(std::strerror(ENOTDIR)))
                                 : QStringLiteral("cannot be written");
    QVERIFY2(log.contains(said), qPrintable(log.messages().join(QLatin1Char('\n'))));
}

// What the old queue holds, or whether there is one, must make no difference to the outcome.
void TestSrvManifest::replaceWritesTheTemplateOverTheQueue_data()
{
    QTest::addColumn<QByteArray>("oldQueue");
    QTest::newRow("valid queue") << QByteArray(
            R"({"services": [{"name": "kovar.exe"}, {"name": "relayd.exe"}]})");
    QTest::newRow("broken queue") << QByteArray("{\"services\": [");
    // An old file longer than the template would leave its tail behind if it were overwritten
    // without being cut, and the comparison of bytes would show it.
    QTest::newRow("longer queue") << QByteArray(4096, ' ') + QByteArray(R"({"services": []})");
    QTest::newRow("no queue") << QByteArray();
}

void TestSrvManifest::replaceWritesTheTemplateOverTheQueue()
{
    QFETCH(QByteArray, oldQueue);
    if (!oldQueue.isEmpty())
        QVERIFY(write(queuePath(), oldQueue));

    QVERIFY(SrvManifest::replace(TEMPLATE, queuePath()));
    QCOMPARE(contents(queuePath()), contents(TEMPLATE));
    QCOMPARE(QDir(QFileInfo(queuePath()).absolutePath()).entryList(QDir::Files | QDir::Hidden),
             QStringList {QStringLiteral("services.q")});
    // This template does not exist, so the manifest can be valid only by reading the queue that
    // replace() wrote.
    const SrvManifest manifest(QStringLiteral(":/run.queue"), queuePath(), m_dir->path(),
                               m_dir->path());
    QVERIFY(manifest.isValid());
    QCOMPARE(instanceNames(manifest).at(3), QStringLiteral("zunder.exe"));
}

void TestSrvManifest::failedReplaceKeepsTheOldQueue_data()
{
    QTest::addColumn<QString>("templateName");
    QTest::addColumn<QByteArray>("templateBytes");
    QTest::addColumn<QString>("logLine");

    QTest::newRow("no such resource") << ":/run.queue" << QByteArray() << "cannot be read";
    QTest::newRow("not JSON") << "broken.queue" << QByteArray("{\"services\": [{")
                              << "is not valid";
    // Sound JSON is not enough: the template is refused before the old queue is touched.
    QTest::newRow("no list of services")
            << "broken.queue" << QByteArray(R"({"name": "x"})") << "is not valid";
}

void TestSrvManifest::failedReplaceKeepsTheOldQueue()
{
    QFETCH(QString, templateName);
    QFETCH(QByteArray, templateBytes);
    QFETCH(QString, logLine);
    // A row without bytes keeps its name as the path, which is then the resource that does not
    // exist.
    QString templatePath = templateName;
    if (!templateBytes.isEmpty()) {
        templatePath = m_dir->filePath(templateName);
        QVERIFY(write(templatePath, templateBytes));
    }
    // The bytes differ from the template's, so the comparison below tells a kept queue from a
    // replaced one.
    const QByteArray oldQueue(R"({"services": [{"name": "kovar.exe"}]})");
    QVERIFY(write(queuePath(), oldQueue));

    LogCapture log;
    QVERIFY(!SrvManifest::replace(templatePath, queuePath()));
    QVERIFY2(log.contains(logLine), qPrintable(log.messages().join(QLatin1Char('\n'))));
    QCOMPARE(contents(queuePath()), oldQueue);
    // A failed replacement must not leave a temporary file beside the queue, hidden ones included.
    QCOMPARE(QDir(QFileInfo(queuePath()).absolutePath()).entryList(QDir::Files | QDir::Hidden),
             QStringList {QStringLiteral("services.q")});
}

QTEST_GUILESS_MAIN(TestSrvManifest)
#include "tst_srvmanifest.moc"
