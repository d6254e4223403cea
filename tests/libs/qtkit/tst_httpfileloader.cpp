/*
 * Downloads from a loopback server with scripted replies and checks three results: what lies at
 * the target path, what the receiver's slot was told and what was logged. The server and the
 * receiver live in the test's own thread, so no request is answered until a test waits in a QTRY
 * macro and lets the event loop run. A QPointer to the loader turning null marks the end of a
 * download, and results are compared only after that. Every data row gets a fresh folder, so a
 * file found there comes from that row alone.
 */
#include "qtkit/httpfileloader.h"
#include "qtkit/kittimings.h"

#include "support/fulldisk.h"
#include "support/logcapture.h"
#include "support/stubhttpconnection.h"

#include <QDir>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

using qtkit::HttpFileLoader;
using qtkit::KitTimings;

namespace {

const QString FILE_NAME = QStringLiteral("zunder_device.bin");
const QByteArray OLD_CONTENTS = "the copy of an earlier test";
// What the firmware page asks for.
constexpr qint64 BUFFER_SIZE = 262144;

// A file that cannot be opened reads as empty, the same as an empty one. Tests that must tell the
// two apart also look at filesInFolder().
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Stands in for a page: records every call-back and the thread it came in.
class DownloadReceiver : public QObject
{
    Q_OBJECT
public:
    QStringList fileNames;
    // Once false it stays false, so one call in a wrong thread is not hidden by later good ones.
    // It is also true when no call came at all, so check fileNames with it.
    bool inOwnThread = true;

public Q_SLOTS:
    void fileDownloadHandler(const QString &fileName)
    {
        fileNames << fileName;
        inOwnThread = inOwnThread && QThread::currentThread() == thread();
    }
};

// A loopback HTTP server that answers every request with one scripted reply.
class LoopbackHttp : public QTcpServer
{
public:
    // Read when a request arrives, not when the server is built, so a test may set it any time
    // before its download starts.
    StubHttpReply reply;
    QList<StubHttpRequest> requests;

    LoopbackHttp()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            // Takes every connection that is waiting, so none is left over if several came before
            // the signal was handled.
            while (QTcpSocket *socket = nextPendingConnection()) {
                new StubHttpConnection(
                        socket,
                        [this](const StubHttpRequest &request) {
                            requests << request;
                            return reply;
                        },
                        this);
            }
        });
    }

    // Valid only while the server listens: serverPort() is 0 before listen() and after close().
    QUrl url() const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/zunder").arg(serverPort()));
    }
};

class TestHttpFileLoader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void download_data();
    void download();
    void unwritableTarget();
    void diskThatFailsKeepsTheOldFile_data();
    void diskThatFailsKeepsTheOldFile();
    void receiverGoneBeforeTheEnd();

private:
    QString savePath() const { return m_dir->filePath(FILE_NAME); }
    QStringList filesInFolder() const;

    // Replaced by init() before each row, and the QTemporaryDir that goes away removes its folder
    // and whatever was left in it.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestHttpFileLoader::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestHttpFileLoader::cleanup()
{
    // The timings are shared by the whole process. They are reset here rather than in download()
    // because a failed check returns from the test at once, while cleanup() still runs.
    KitTimings::setCurrent(KitTimings());
}

QStringList TestHttpFileLoader::filesInFolder() const
{
    // Hidden files are listed too, so that a leftover scratch file cannot escape the comparison.
    return QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

void TestHttpFileLoader::download_data()
{
    QTest::addColumn<bool>("serverUp");
    QTest::addColumn<StubHttpReply>("reply");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<bool>("saved");

    const int usual = KitTimings().downloadTimeoutMs;
    // 786449 bytes: three full buffers and a rest of 17, so the last portion is a partial one.
    // Random bytes make a lost, repeated or swapped portion show up in the comparison.
    QByteArray image(3 * BUFFER_SIZE + 17, '\0');
    for (char &byte : image)
        byte = char(QRandomGenerator::global()->bounded(256));
    // The literal is split because "\x7fE" would be read as one longer hex escape.
    // QByteArrayLiteral keeps the bytes after the embedded zero, where a plain C string would end.
    const QByteArray small = QByteArrayLiteral("\x7f"
                                               "ELF\0\xfe\xfd firmware");

    QTest::newRow("small image") << true << StubHttpReply::raw(small) << usual << true;
    // The buffer size limits memory, not the image.
    QTest::newRow("image larger than the buffer")
            << true << StubHttpReply::raw(image) << usual << true;
    // An empty body is a success: the old file is replaced by one of zero bytes.
    QTest::newRow("empty image") << true << StubHttpReply::raw(QByteArray()) << usual << true;
    QTest::newRow("not found") << true << StubHttpReply::raw("no firmware", 404) << usual << false;
    QTest::newRow("server error") << true << StubHttpReply::raw(small, 500) << usual << false;
    // Any status but success must leave the old file alone, even when a complete body comes with
    // it, as in this row and the one above.
    QTest::newRow("redirect") << true << StubHttpReply::raw(small, 301) << usual << false;
    QTest::newRow("connection dropped") << true << StubHttpReply::dropped() << usual << false;
    QTest::newRow("connection refused") << false << StubHttpReply() << usual << false;
    // A short timeout, since this row ends only when the loader gives up waiting.
    QTest::newRow("no answer") << true << StubHttpReply::hanging() << 300 << false;
    QTest::newRow("body cut short")
            << true << StubHttpReply::raw(image).withKind(StubHttpReply::CutShort) << 300 << false;
}

void TestHttpFileLoader::download()
{
    QFETCH(bool, serverUp);
    QFETCH(StubHttpReply, reply);
    QFETCH(int, timeoutMs);
    QFETCH(bool, saved);
    KitTimings timings;
    timings.downloadTimeoutMs = timeoutMs;
    KitTimings::setCurrent(timings);
    {
        // The block closes the file, which flushes the old contents to disk before the download
        // starts.
        QFile old(savePath());
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(OLD_CONTENTS);
    }
    LoopbackHttp server;
    server.reply = reply;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    // Taken before close(), which would turn the port into 0. The refused row needs the real port
    // with nobody listening on it.
    const QUrl url = server.url();
    if (!serverUp)
        server.close();

    DownloadReceiver receiver;
    LogCapture log;
    QPointer<HttpFileLoader> loader = HttpFileLoader::download(
            url, savePath(), &receiver, SLOT(fileDownloadHandler(QString)), BUFFER_SIZE);
    QVERIFY(loader);
    QVERIFY(receiver.fileNames.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(loader.isNull(), 20000);

    // Exactly one call is expected in either case: the target path on success, an empty name on
    // failure.
    QCOMPARE(receiver.fileNames, QStringList {saved ? savePath() : QString()});
    QVERIFY(receiver.inOwnThread);
    QCOMPARE(contents(savePath()), saved ? reply.body : OLD_CONTENTS);
    // Just the target may remain, so a scratch file left by a failed download fails the row.
    QCOMPARE(filesInFolder(), QStringList {FILE_NAME});
    if (serverUp && reply.kind != StubHttpReply::Drop) {
        // One request also for the failing rows: an error status or a timeout is not tried again.
        QCOMPARE(server.requests.size(), 1);
        QCOMPARE(server.requests.first().method, QByteArray("GET"));
        QCOMPARE(server.requests.first().path, QStringLiteral("/zunder"));
    }
    if (!saved)
        QVERIFY(log.contains(QStringLiteral("failed")));
}

void TestHttpFileLoader::unwritableTarget()
{
    LoopbackHttp server;
    server.reply = StubHttpReply::raw("firmware");
    QVERIFY(server.listen(QHostAddress::LocalHost));
    // The folder "missing" is never created, so the target cannot be opened for writing.
    const QString target = m_dir->filePath(QStringLiteral("missing/") + FILE_NAME);

    DownloadReceiver receiver;
    LogCapture log;
    QPointer<HttpFileLoader> loader = HttpFileLoader::download(
            server.url(), target, &receiver, SLOT(fileDownloadHandler(QString)), BUFFER_SIZE);
    // Even a failure known at once comes back only after the call, as the page expects.
    QVERIFY(receiver.fileNames.isEmpty());
    QTRY_VERIFY(loader.isNull());
    QCOMPARE(receiver.fileNames, QStringList {QString()});
    QVERIFY(log.contains(QStringLiteral("cannot write")));
    // The target is tried before the network: no request reached the server.
    QVERIFY(server.requests.isEmpty());
    QVERIFY(!QFileInfo::exists(target));
}

void TestHttpFileLoader::diskThatFailsKeepsTheOldFile_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("full disk") << false;
    QTest::newRow("read-only disk") << true;
}

void TestHttpFileLoader::diskThatFailsKeepsTheOldFile()
{
    QFETCH(bool, readOnly);
    FullDisk disk(m_dir->path());
    // The loader writes through QSaveFile, which the fallback hook of FullDisk does not reach.
    if (!disk.isMounted())
        QSKIP("A full disk needs a tmpfs mounted here (root).");
    {
        QFile old(savePath());
        QVERIFY(old.open(QIODevice::WriteOnly));
        // Has to happen before the disk is filled or made read-only, as there would be no way to
        // write it afterwards.
        QCOMPARE(old.write(OLD_CONTENTS), qint64(OLD_CONTENTS.size()));
    }
    QVERIFY2(readOnly ? disk.makeReadOnly() : disk.fill(), qPrintable(disk.errorString()));
    LoopbackHttp server;
    // Small enough to stay in a write buffer until the end, where a failure went unseen.
    server.reply = StubHttpReply::raw(QByteArray(1000, 'f'));
    QVERIFY(server.listen(QHostAddress::LocalHost));

    DownloadReceiver receiver;
    LogCapture log;
    QPointer<HttpFileLoader> loader = HttpFileLoader::download(
            server.url(), savePath(), &receiver, SLOT(fileDownloadHandler(QString)), BUFFER_SIZE);
    QTRY_VERIFY_WITH_TIMEOUT(loader.isNull(), 20000);
    QCOMPARE(receiver.fileNames, QStringList {QString()});
    QVERIFY(log.contains(QStringLiteral("cannot write")));
    QCOMPARE(contents(savePath()), OLD_CONTENTS);
    // Looks for names such as "zunder_device.bin.x", the form QSaveFile gives its scratch files.
    // The dot keeps the target itself out of the match, and other files on the disk do not count.
    const QStringList scratch = filesInFolder().filter(FILE_NAME + QLatin1Char('.'));
    QVERIFY2(scratch.isEmpty(), qPrintable(scratch.join(QLatin1Char(' '))));
}

void TestHttpFileLoader::receiverGoneBeforeTheEnd()
{
    LoopbackHttp server;
    // The reply is held back for 60 seconds, far longer than QTRY_VERIFY waits below, so the
    // loader can only vanish in time because its receiver did.
    server.reply = StubHttpReply::raw("firmware").after(60000);
    QVERIFY(server.listen(QHostAddress::LocalHost));

    auto *receiver = new DownloadReceiver;
    QPointer<HttpFileLoader> loader = HttpFileLoader::download(
            server.url(), savePath(), receiver, SLOT(fileDownloadHandler(QString)), BUFFER_SIZE);
    // Waits until the request has arrived, so that the receiver is deleted in the middle of a
    // download and not before it began.
    QTRY_COMPARE(server.requests.size(), 1);
    delete receiver;
    QTRY_VERIFY(loader.isNull());
    // No old file was written in this test, so an empty folder means neither a target nor a
    // scratch file was left.
    QVERIFY(filesInFolder().isEmpty());
}

QTEST_GUILESS_MAIN(TestHttpFileLoader)
#include "tst_httpfileloader.moc"
