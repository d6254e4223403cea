// The last-receipt page over a real local socket: what an announcing program writes, in
// one piece or in several, and the pictures the page shows for it.

#include "support/environmentoverride.h"
#include "support/logcapture.h"
#include "support/pageinput.h"
#include "support/receiptannouncement.h"
#include "support/shorttimings.h"
#include "support/ventrixtestroot.h"

#include "frcfgroot.h"
#include "mainwindow.h"
#include "widgets/reports/checkwidget.h"
#include "widgets/reports/receiptpicture.h"
#include "widgets/reports/receiptserverreason.h"

#include "qtkit/runtimefolder.h"
#include "qtkit/useraccount.h"

#include <QBuffer>
#include <QDataStream>
#include <QImage>
#include <QLabel>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <fcntl.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

// Long enough that no announcement in these tests ends by a pause.
constexpr int NoPauseMs = 600000;
constexpr int ShortPauseMs = 50;
constexpr int ConnectMs = 10000;
// The page's next try at a name that was held, which the tests sit out.
constexpr int ShortRetryMs = 100;
// A program of another account, under the sanitizers on a busy machine.
constexpr int OtherAccountMs = 60000;

using Sizes = QList<QSize>;

const QSize Wide(600, 200); // a picture 300 x 100, shown twice as large
const QSize Square(600, 600); // 200 x 200
const QSize Long(600, 12000); // 300 x 6000

// Words of the library's or Qt's English that a Russian reason must not carry: any Latin
// letter outside the places it names.
QString latinWords(QString text, const QStringList &places)
{
    for (const QString &place : places)
        text.remove(place);
    QStringList words;
    QRegularExpressionMatchIterator it
            = QRegularExpression(QStringLiteral("[A-Za-z]+")).globalMatch(text);
    while (it.hasNext())
        words << it.next().captured();
    return words.join(QLatin1Char(' '));
}

// A socket file as a program that crashed leaves it: bound, and nobody listening.
bool leaveStaleSocket(const QString &path)
{
    const QByteArray encoded = QFile::encodeName(path);
    sockaddr_un address {};
    if (encoded.size() >= int(sizeof(address.sun_path)))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0;
    ::close(fd);
    return bound;
}

bool savePicture(const QString &path, const QSize &size)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    return picture.save(path, "PNG");
}

quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A small PNG file whose header claims the size: a page that trusts it decodes into that
// much memory.
bool saveClaimingSize(const QString &path, const QSize &size)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImage grey(1, 1, QImage::Format_Grayscale8);
    grey.fill(0);
    if (!grey.save(&buffer, "PNG"))
        return false;
    // The signature, then the header chunk: length, type, width and height at 16, CRC at 29,
    // all big-endian, as QDataStream writes.
    if (png.size() < 33)
        return false;
    QDataStream header(&buffer);
    buffer.seek(16);
    header << quint32(size.width()) << quint32(size.height());
    buffer.seek(29);
    header << crc32(png.mid(12, 17));
    if (header.status() != QDataStream::Ok)
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(png) == png.size();
}

// A picture 300 x 100 followed by padding up to the size; readers stop at its end.
bool savePadded(const QString &path, qint64 bytes)
{
    if (!savePicture(path, QSize(300, 100)))
        return false;
    QFile file(path);
    return file.resize(bytes);
}

// Frees a page that waits in the open of the named pipe, once it has waited far longer than
// any open takes, so that the case fails instead of hanging.
class PipeWatch
{
public:
    explicit PipeWatch(const QString &pipe)
        : m_pipe(QFile::encodeName(pipe))
        , m_thread([this] { watch(); })
    { }
    ~PipeWatch()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

    bool freedAWaitingReader() const { return m_freed; }

private:
    void watch()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_wake.wait_for(lock, std::chrono::seconds(30), [this] { return m_done; }))
            return;
        while (!m_done) {
            // A writer opens without waiting only while a reader has the pipe open.
            const int fd = ::open(m_pipe.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                m_freed = true;
                ::close(fd);
            }
            m_wake.wait_for(lock, std::chrono::milliseconds(10));
        }
    }

    const QByteArray m_pipe;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    std::atomic<bool> m_freed {false};
    std::thread m_thread;
};

// Points a link at another target at the moment the page takes an announced path, before
// it opens what the path names.
class SwapWhenThePathIsTaken
{
public:
    SwapWhenThePathIsTaken(const QString &link, const QString &target)
    {
        s_link = link;
        s_target = target;
        s_swapped = false;
        s_previous = qInstallMessageHandler(handle);
    }
    ~SwapWhenThePathIsTaken() { qInstallMessageHandler(s_previous); }

    bool swapped() const { return s_swapped; }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (!s_swapped && message.startsWith(QLatin1String("RECEIPT_PATH "))) {
            QFile::remove(s_link);
            s_swapped = QFile::link(s_target, s_link);
        }
        s_previous(type, context, message);
    }

    static QString s_link;
    static QString s_target;
    static bool s_swapped;
    static QtMessageHandler s_previous;
};

QString SwapWhenThePathIsTaken::s_link;
QString SwapWhenThePathIsTaken::s_target;
bool SwapWhenThePathIsTaken::s_swapped = false;
QtMessageHandler SwapWhenThePathIsTaken::s_previous = nullptr;

// socat run as the account nobody, as a program of another account of the computer.
class OtherAccountSocat
{
public:
    // Empty when it can run, else why not.
    static QString unavailable()
    {
        if (::geteuid() != 0)
            return QStringLiteral("Running a program as another account takes root");
        if (!::getpwnam("nobody"))
            return QStringLiteral("There is no account nobody");
        if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty())
            return QStringLiteral("setpriv (util-linux) and socat are needed");
        return QString();
    }

    explicit OtherAccountSocat(const QStringList &arguments)
    {
        const passwd *nobody = ::getpwnam("nobody");
        m_process.start(QStandardPaths::findExecutable(QStringLiteral("setpriv")),
                        QStringList {QStringLiteral("--reuid=%1").arg(nobody->pw_uid),
                                     QStringLiteral("--regid=%1").arg(nobody->pw_gid),
                                     QStringLiteral("--clear-groups"),
                                     QStandardPaths::findExecutable(QStringLiteral("socat")),
                                     QStringLiteral("-u")}
                                + arguments);
    }
    ~OtherAccountSocat()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(OtherAccountMs);
        }
    }

    QProcess &process() { return m_process; }
    // Whether it ended with success; false once it has run long, as a listener does.
    bool succeeded()
    {
        return m_process.waitForFinished(OtherAccountMs)
               && m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }

private:
    QProcess m_process;
};

} // namespace

class TestReceiptView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void pageAsBuilt();
    void announcement_data();
    void announcement();
    void linkSwappedWhenThePathIsTaken_data();
    void linkSwappedWhenThePathIsTaken();
    void writerThatPausesWithoutEndingIsShown();
    void secondClientReplacesTheFirst();
    void languageChangeRemovesThePicture();
    void staleSocketFileIsReplaced();
    void nameHeldBySomethingElseIsSaidAndTriedAgain_data();
    void nameHeldBySomethingElseIsSaidAndTriedAgain();
    void anotherAccountCannotAnnounce();
    void anotherAccountCannotTakeTheName();
    void announcementShowsTheLastReceiptPage();
    void folderReasonsAreRussian_data();
    void folderReasonsAreRussian();
    void socketReasonsAreRussian_data();
    void socketReasonsAreRussian();
    void socketThatCannotBeOpenedIsSaidInRussian();
    void pageOfAnotherAccountThanTheProfilesSaysWhose_data();
    void pageOfAnotherAccountThanTheProfilesSaysWhose();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    static QString serverName()
    {
        return QStringLiteral("receiptFile-test-%1").arg(QCoreApplication::applicationPid());
    }
    // Where the page listens: the full path of its socket.
    static QString socketPath(const QObject &page);
    // Where a page built now would listen; none is left listening.
    QString placeOfTheSocket();
    void buildPage();
    // A picture is on the page before the case: one that fails leaves it there.
    void showSquareBefore();
    std::unique_ptr<QLocalSocket> connectClient();
    // Writes each piece and waits until the page has read it, so that every piece reaches
    // the page in a read of its own.
    void write(QLocalSocket &client, const QByteArray &piece);
    QByteArray expand(QByteArray piece) const;
    // The files of expand() that the pieces name and that not every case has.
    void makeFiles(const QByteArrayList &pieces);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CheckWidget> m_page;
    // What a case put in the socket's place or under its name elsewhere, removed after it.
    QStringList m_leftBehind;
    // The size of the picture on the page each time it announced one.
    Sizes m_shown;
    std::unique_ptr<LogCapture> m_log;
};

// Once the test runs: the test's own handler of the message log is installed by then.
void TestReceiptView::initTestCase()
{
    m_log = std::make_unique<LogCapture>();
}

void TestReceiptView::init()
{
    ventrixtest::setTiming(&VentrixTimings::receiptServerRetryMs,
                           VentrixTimings().receiptServerRetryMs);
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    CheckWidget::setServerNameForTest(serverName());
    ventrixtest::setTiming(&VentrixTimings::announcementPauseMs, NoPauseMs);
    m_shown.clear();
    QVERIFY(savePicture(path(QStringLiteral("wide.png")), QSize(300, 100)));
    QVERIFY(savePicture(path(QStringLiteral("square.png")), QSize(200, 200)));
    QVERIFY(savePicture(path(QStringLiteral("чек от 1 мая.png")), QSize(300, 100)));
}

void TestReceiptView::cleanup()
{
    m_page.reset();
    m_dir.reset();
    for (const QString &left : qAsConst(m_leftBehind)) {
        if (QFileInfo(left).isDir())
            QDir().rmdir(left);
        else
            QFile::remove(left);
    }
    m_leftBehind.clear();
}

void TestReceiptView::buildPage()
{
    m_page = std::make_unique<CheckWidget>();
    auto *label = m_page->findChild<QLabel *>(QStringLiteral("label"));
    QVERIFY(label);
    connect(m_page.get(), &CheckWidget::checkRecieved, this,
            [this, label] { m_shown.append(label->pixmap(Qt::ReturnByValue).size()); });
}

void TestReceiptView::showSquareBefore()
{
    auto before = connectClient();
    write(*before, expand("{square}\n"));
    QTRY_COMPARE(m_shown, Sizes {Square});
    m_shown.clear();
}

QString TestReceiptView::socketPath(const QObject &page)
{
    const auto *server = page.findChild<QLocalServer *>();
    return server ? server->fullServerName() : QString();
}

QString TestReceiptView::placeOfTheSocket()
{
    buildPage();
    const QString place = socketPath(*m_page);
    m_page.reset();
    return place;
}

std::unique_ptr<QLocalSocket> TestReceiptView::connectClient()
{
    auto client = std::make_unique<QLocalSocket>();
    client->connectToServer(socketPath(*m_page));
    if (!client->waitForConnected(ConnectMs))
        qWarning() << "CLIENT_NOT_CONNECTED" << client->errorString();
    return client;
}

void TestReceiptView::write(QLocalSocket &client, const QByteArray &piece)
{
    const int reads = m_log->count(QStringLiteral("READY READ"));
    QCOMPARE(client.write(piece), qint64(piece.size()));
    QVERIFY(client.waitForBytesWritten(ConnectMs));
    QTRY_VERIFY(m_log->count(QStringLiteral("READY READ")) > reads);
}

// {name} is the path of the file, {name<} and {name>} its first and second half.
QByteArray TestReceiptView::expand(QByteArray piece) const
{
    const QStringList names = {
            QStringLiteral("wide.png"),         QStringLiteral("square.png"),
            QStringLiteral("чек от 1 мая.png"), QStringLiteral("missing.png"),
            QStringLiteral("garbage.png"),      QStringLiteral("truncated.png"),
            QStringLiteral("unreadable.png"),   QStringLiteral("fifo"),
            QStringLiteral("folder"),           QStringLiteral("picturelink"),
            QStringLiteral("pipelink"),         QStringLiteral("devicelink"),
            QStringLiteral("huge.png"),         QStringLiteral("narrow.png"),
            QStringLiteral("long.png"),         QStringLiteral("atbound.png"),
            QStringLiteral("beyondbound.png"),  QStringLiteral("area.png"),
    };
    for (const QString &name : names) {
        const QByteArray bytes = path(name).toUtf8();
        const QByteArray key = name.section(QLatin1Char('.'), 0, 0).toUtf8();
        piece.replace("{" + key + "}", bytes);
        piece.replace("{" + key + "<}", bytes.left(bytes.size() / 2));
        piece.replace("{" + key + ">}", bytes.mid(bytes.size() / 2));
    }
    return piece;
}

void TestReceiptView::makeFiles(const QByteArrayList &pieces)
{
    const QByteArray all = pieces.join();
    const auto named = [&all](const char *key) { return all.contains(QByteArray("{") + key); };
    if (named("picturelink"))
        QVERIFY(QFile::link(path(QStringLiteral("wide.png")), path(QStringLiteral("picturelink"))));
    if (named("pipelink"))
        QVERIFY(QFile::link(path(QStringLiteral("fifo")), path(QStringLiteral("pipelink"))));
    // Endless zeros, never waiting.
    if (named("devicelink"))
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path(QStringLiteral("devicelink"))));
    if (named("huge"))
        QVERIFY(saveClaimingSize(path(QStringLiteral("huge.png")), QSize(30000, 30000)));
    // Within the bounds as it is, far beyond them at the page's width.
    if (named("narrow"))
        QVERIFY(savePicture(path(QStringLiteral("narrow.png")), QSize(1, 20000)));
    // Small as a file, beyond the area bound as a picture.
    if (named("area")) {
        QImage grey(5000, 5001, QImage::Format_Grayscale8);
        grey.fill(0);
        QVERIFY(grey.save(path(QStringLiteral("area.png")), "PNG"));
    }
    if (named("long"))
        QVERIFY(savePicture(path(QStringLiteral("long.png")), QSize(300, 6000)));
    if (named("atbound"))
        QVERIFY(savePadded(path(QStringLiteral("atbound.png")), ReceiptPicture::MaxFileBytes));
    if (named("beyondbound")) {
        QVERIFY(savePadded(path(QStringLiteral("beyondbound.png")),
                           ReceiptPicture::MaxFileBytes + 1));
    }
}

void TestReceiptView::pageAsBuilt()
{
    buildPage();
    QCOMPARE(m_page->objectName(), QStringLiteral("CheckWidget"));
    QCOMPARE(m_page->size(), QSize(181, 300));
    QCOMPARE(m_page->minimumSize(), QSize(100, 0));
    QCOMPARE(m_page->alignment(), Qt::Alignment(Qt::AlignCenter));
    QCOMPARE(m_page->windowTitle(), QStringLiteral("Form"));
    auto *label = m_page->findChild<QLabel *>(QStringLiteral("label"));
    QCOMPARE(m_page->widget(), label);
    // The scroll area centres it.
    QCOMPARE(label->size(), QSize(177, 296));
    QVERIFY(label->text().isEmpty());

    // Only programs of the same account announce receipts: the socket is the account's,
    // in a folder of the account's that no other account may enter.
    const QFileInfo socketFile(socketPath(*m_page));
    QVERIFY(socketFile.exists());
    QCOMPARE(socketFile.ownerId(), uint(::geteuid()));
    const QFileInfo folder(socketFile.path());
    QCOMPARE(folder.ownerId(), uint(::geteuid()));
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
                                      | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    QCOMPARE(folder.permissions() & others, QFile::Permissions());
}

void TestReceiptView::announcement_data()
{
    QTest::addColumn<QByteArrayList>("pieces");
    QTest::addColumn<bool>("close");
    // Shown before the connection ends; the rest only when it does.
    QTest::addColumn<Sizes>("shownAtOnce");
    QTest::addColumn<Sizes>("shown");

    QTest::newRow("whole path, connection closed")
            << QByteArrayList {"{wide}"} << true << Sizes() << Sizes {Wide};
    QTest::newRow("whole path and a line end")
            << QByteArrayList {"{wide}\n"} << false << Sizes {Wide} << Sizes {Wide};
    QTest::newRow("whole path, replaced by the next client")
            << QByteArrayList {"{wide}"} << false << Sizes() << Sizes {Wide};
    QTest::newRow("in pieces, then a line end")
            << QByteArrayList {"{wide<}", "{wide>}", "\n"} << false << Sizes {Wide} << Sizes {Wide};
    QTest::newRow("in pieces, then the connection closed")
            << QByteArrayList {"{wide<}", "{wide>}"} << true << Sizes() << Sizes {Wide};
    QTest::newRow("in pieces, NUL in a piece of its own")
            << QByteArrayList {"{wide<}", "{wide>}", QByteArray(1, '\0')} << false << Sizes {Wide}
            << Sizes {Wide};
    QTest::newRow("NUL padding") << QByteArrayList {"{wide}" + QByteArray(260, '\0')} << false
                                 << Sizes {Wide} << Sizes {Wide};
    QTest::newRow("NUL padding in pieces")
            << QByteArrayList {"{wide}" + QByteArray(100, '\0'), QByteArray(160, '\0')} << false
            << Sizes {Wide} << Sizes {Wide};
    QTest::newRow("path, NUL and further bytes")
            << QByteArrayList {"{wide}" + QByteArray(1, '\0') + "{square}"} << true << Sizes {Wide}
            << Sizes {Wide};
    QTest::newRow("blanks, tabs and CR LF around")
            << QByteArrayList {" \t {wide}\t \r\n"} << false << Sizes {Wide} << Sizes {Wide};
    QTest::newRow("UTF-8 path with blanks inside")
            << QByteArrayList {"{чек от 1 мая}\n"} << false << Sizes {Wide} << Sizes {Wide};
    QTest::newRow("two announcements on one connection")
            << QByteArrayList {"{wide}\n{square}\n"} << false << Sizes {Wide, Square}
            << Sizes {Wide, Square};
    QTest::newRow("empty message") << QByteArrayList {"\n"} << true << Sizes() << Sizes();
    QTest::newRow("blanks only") << QByteArrayList {" \t "} << true << Sizes() << Sizes();
    QTest::newRow("NULs only") << QByteArrayList {QByteArray(64, '\0')} << true << Sizes()
                               << Sizes();
    QTest::newRow("starts with a NUL")
            << QByteArrayList {QByteArray(1, '\0') + "{wide}"} << true << Sizes() << Sizes();
    QTest::newRow("missing file") << QByteArrayList {"{missing}\n"} << false << Sizes() << Sizes();
    QTest::newRow("file that is no picture")
            << QByteArrayList {"{garbage}\n"} << false << Sizes() << Sizes();
    QTest::newRow("truncated picture")
            << QByteArrayList {"{truncated}\n"} << false << Sizes() << Sizes();
    QTest::newRow("unreadable file")
            << QByteArrayList {"{unreadable}\n"} << false << Sizes() << Sizes();
    QTest::newRow("named pipe") << QByteArrayList {"{fifo}\n"} << false << Sizes() << Sizes();
    QTest::newRow("folder") << QByteArrayList {"{folder}\n"} << false << Sizes() << Sizes();
    QTest::newRow("link to a picture")
            << QByteArrayList {"{picturelink}\n"} << false << Sizes {Wide} << Sizes {Wide};
    QTest::newRow("link to a named pipe")
            << QByteArrayList {"{pipelink}\n"} << false << Sizes() << Sizes();
    QTest::newRow("link to a device")
            << QByteArrayList {"{devicelink}\n"} << false << Sizes() << Sizes();
    QTest::newRow("header claiming 30000 x 30000")
            << QByteArrayList {"{huge}\n"} << false << Sizes() << Sizes();
    QTest::newRow("picture of 5000 x 5001")
            << QByteArrayList {"{area}\n"} << false << Sizes() << Sizes();
    QTest::newRow("narrow picture, too large once scaled")
            << QByteArrayList {"{narrow}\n"} << false << Sizes() << Sizes();
    QTest::newRow("long receipt") << QByteArrayList {"{long}\n"} << false << Sizes {Long}
                                  << Sizes {Long};
    QTest::newRow("file at the byte bound")
            << QByteArrayList {"{atbound}\n"} << false << Sizes {Wide} << Sizes {Wide};
    QTest::newRow("file beyond the byte bound")
            << QByteArrayList {"{beyondbound}\n"} << false << Sizes() << Sizes();
    QTest::newRow("overlong path, then a good one")
            << QByteArrayList {QByteArray(3000, 'a'), QByteArray(3000, 'b'), "\n{wide}\n"} << false
            << Sizes {Wide} << Sizes {Wide};
}

// After the case, a second client announces the square picture: the page must show what the
// case announces, and then the square, and nothing else.
void TestReceiptView::announcement()
{
    QFETCH(QByteArrayList, pieces);
    QFETCH(bool, close);
    QFETCH(Sizes, shownAtOnce);
    QFETCH(Sizes, shown);

    QFile garbage(path(QStringLiteral("garbage.png")));
    QVERIFY(garbage.open(QIODevice::WriteOnly));
    garbage.write("\x89PNG but not a picture");
    garbage.close();
    QFile wide(path(QStringLiteral("wide.png")));
    QVERIFY(wide.open(QIODevice::ReadOnly));
    QFile truncated(path(QStringLiteral("truncated.png")));
    QVERIFY(truncated.open(QIODevice::WriteOnly));
    truncated.write(wide.read(wide.size() / 2));
    truncated.close();
    const QString unreadable = path(QStringLiteral("unreadable.png"));
    QVERIFY(savePicture(unreadable, QSize(300, 100)));
    QVERIFY(QFile::setPermissions(unreadable, {}));
    if (QFileInfo(unreadable).isReadable()
        && QByteArray(QTest::currentDataTag()) == "unreadable file")
        QSKIP("This user reads every file.");
    QCOMPARE(::mkfifo(QFile::encodeName(path(QStringLiteral("fifo"))).constData(), 0600), 0);
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder")));
    makeFiles(pieces);
    const PipeWatch pipeWatch(path(QStringLiteral("fifo")));

    buildPage();
    showSquareBefore();
    if (QTest::currentTestFailed())
        return;

    auto client = connectClient();
    for (const QByteArray &piece : qAsConst(pieces))
        write(*client, expand(piece));
    QTRY_COMPARE(m_shown, shownAtOnce);
    if (close)
        client->disconnectFromServer();

    auto sentinel = connectClient();
    write(*sentinel, expand("{square}\n"));
    QTRY_COMPARE(m_shown, shown + Sizes {Square});
    auto *label = m_page->findChild<QLabel *>(QStringLiteral("label"));
    QCOMPARE(label->geometry(), QRect(QPoint(0, 0), Square));
    QCOMPARE(label->alignment(), Qt::Alignment(Qt::AlignCenter));
    QVERIFY2(!pipeWatch.freedAWaitingReader(), "the page waited in the open of a pipe");
}

void TestReceiptView::linkSwappedWhenThePathIsTaken_data()
{
    QTest::addColumn<QString>("announced");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<Sizes>("shown");

    QTest::newRow("picture, then a named pipe") << "wide.png"
                                                << "fifo" << Sizes();
    QTest::newRow("picture, then a device") << "wide.png"
                                            << "/dev/zero" << Sizes();
    QTest::newRow("picture, then a huge one") << "wide.png"
                                              << "huge.png" << Sizes();
    // What the page opened counts, not what the path named when it was announced.
    QTest::newRow("named pipe, then a picture") << "fifo"
                                                << "wide.png" << Sizes {Wide};
}

// A program that flips a link between a picture and something else can make the path name
// one thing when it is announced and another when the page opens it.
void TestReceiptView::linkSwappedWhenThePathIsTaken()
{
    QFETCH(QString, announced);
    QFETCH(QString, opened);
    QFETCH(Sizes, shown);
    QCOMPARE(::mkfifo(QFile::encodeName(path(QStringLiteral("fifo"))).constData(), 0600), 0);
    QVERIFY(saveClaimingSize(path(QStringLiteral("huge.png")), QSize(30000, 30000)));
    const QString link = path(QStringLiteral("link"));
    QVERIFY(QFile::link(path(announced), link));
    const PipeWatch pipeWatch(path(QStringLiteral("fifo")));
    buildPage();
    showSquareBefore();
    if (QTest::currentTestFailed())
        return;

    {
        const SwapWhenThePathIsTaken swap(link, QDir(m_dir->path()).absoluteFilePath(opened));
        auto client = connectClient();
        write(*client, link.toUtf8() + '\n');
        QVERIFY(swap.swapped());
    }
    QCOMPARE(m_shown, shown);
    auto *label = m_page->findChild<QLabel *>(QStringLiteral("label"));
    QCOMPARE(label->pixmap(Qt::ReturnByValue).size(), shown.isEmpty() ? Square : shown.last());
    QVERIFY2(!pipeWatch.freedAWaitingReader(), "the page waited in the open of a pipe");

    // The page goes on.
    auto sentinel = connectClient();
    write(*sentinel, expand("{square}\n"));
    QTRY_COMPARE(m_shown, shown + Sizes {Square});
}

void TestReceiptView::writerThatPausesWithoutEndingIsShown()
{
    ventrixtest::setTiming(&VentrixTimings::announcementPauseMs, ShortPauseMs);
    buildPage();
    auto client = connectClient();
    write(*client, expand("{wide}"));
    QTRY_COMPARE(m_shown, Sizes {Wide});
    QCOMPARE(client->state(), QLocalSocket::ConnectedState);
    // The connection stays open for the next announcement.
    write(*client, expand("{square}"));
    QTRY_COMPARE(m_shown, (Sizes {Wide, Square}));
}

void TestReceiptView::secondClientReplacesTheFirst()
{
    buildPage();
    const int connections = m_log->count(QStringLiteral("NEW CONNECTION"));
    auto first = connectClient();
    QTRY_COMPARE(m_log->count(QStringLiteral("NEW CONNECTION")), connections + 1);
    auto second = connectClient();
    // The page drops the first connection at once.
    QTRY_COMPARE(first->state(), QLocalSocket::UnconnectedState);
    QCOMPARE(first->write(expand("{wide}\n")), qint64(-1));
    write(*second, expand("{square}\n"));
    QTRY_COMPARE(m_shown, Sizes {Square});
}

void TestReceiptView::languageChangeRemovesThePicture()
{
    buildPage();
    auto client = connectClient();
    write(*client, expand("{wide}\n"));
    QTRY_COMPARE(m_shown, Sizes {Wide});
    auto *label = m_page->findChild<QLabel *>(QStringLiteral("label"));
    QVERIFY(!label->pixmap(Qt::ReturnByValue).isNull());

    // As when a translator is installed: the application tells every window.
    QEvent languageChange(QEvent::LanguageChange);
    QCoreApplication::sendEvent(qApp, &languageChange);
    QTRY_VERIFY(label->pixmap(Qt::ReturnByValue).isNull());
    QCOMPARE(m_page->windowTitle(), QStringLiteral("Form"));

    // The next announcement shows again.
    write(*client, expand("{square}\n"));
    QTRY_COMPARE(m_shown, (Sizes {Wide, Square}));
}

void TestReceiptView::staleSocketFileIsReplaced()
{
    const QString place = placeOfTheSocket();
    QVERIFY(leaveStaleSocket(place));
    QVERIFY(QFileInfo::exists(place));
    buildPage();
    auto client = connectClient();
    QCOMPARE(client->state(), QLocalSocket::ConnectedState);
    write(*client, expand("{wide}\n"));
    QTRY_COMPARE(m_shown, Sizes {Wide});
}

void TestReceiptView::nameHeldBySomethingElseIsSaidAndTriedAgain_data()
{
    QTest::addColumn<QString>("holder");
    QTest::newRow("a file") << "file";
    QTest::newRow("a folder") << "folder";
    QTest::newRow("a program that serves the name") << "program";
    QTest::newRow("a socket of another account") << "other account";
}

// Whatever holds the name stays as it is; the page says so, and listens once it is gone.
void TestReceiptView::nameHeldBySomethingElseIsSaidAndTriedAgain()
{
    QFETCH(QString, holder);
    ventrixtest::setTiming(&VentrixTimings::receiptServerRetryMs, ShortRetryMs);
    const QString place = placeOfTheSocket();
    m_leftBehind << place;
    QLocalServer program;
    if (holder == QLatin1String("file")) {
        QFile file(place);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write("kept"), qint64(4));
    } else if (holder == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(place));
    } else if (holder == QLatin1String("program")) {
        QVERIFY(program.listen(place));
    } else {
        const passwd *nobody = ::getpwnam("nobody");
        if (::geteuid() != 0 || !nobody)
            QSKIP("Giving a socket to another account takes root and the account nobody");
        QVERIFY(leaveStaleSocket(place));
        QCOMPARE(::lchown(QFile::encodeName(place).constData(), nobody->pw_uid, nobody->pw_gid), 0);
    }

    int probes = 0;
    connect(&program, &QLocalServer::newConnection, this, [&program, &probes] {
        while (QLocalSocket *probe = program.nextPendingConnection()) {
            delete probe;
            ++probes;
        }
    });
    const int inUse = m_log->count(QStringLiteral("RECEIPT_SERVER_NAME_IN_USE"));
    buildPage();
    auto *label = m_page->findChild<QLabel *>(QStringLiteral("label"));
    QTRY_VERIFY2(label->text().contains(QStringLiteral("занято другой программой или файлом")),
                 qPrintable(label->text()));
    QVERIFY2(label->text().contains(place), qPrintable(label->text()));
    QVERIFY(label->isVisibleTo(m_page.get()));
    QVERIFY(!m_page->findChild<QLocalServer *>()->isListening());
    // Each try asks the program whether it serves the name; it is never taken from it.
    if (holder == QLatin1String("program"))
        QTRY_VERIFY(probes >= 3);

    // What held the name is as it was.
    const QFileInfo held(place);
    if (holder == QLatin1String("file")) {
        QFile file(place);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("kept"));
    } else if (holder == QLatin1String("folder")) {
        QVERIFY(held.isDir());
    } else if (holder == QLatin1String("program")) {
        QVERIFY(program.isListening());
        QLocalSocket client;
        client.connectToServer(place);
        QVERIFY(client.waitForConnected(ConnectMs));
        program.close();
    } else {
        QVERIFY(held.exists());
        QCOMPARE(held.ownerId(), uint(::getpwnam("nobody")->pw_uid));
    }
    if (QFileInfo::exists(place))
        QVERIFY(held.isDir() ? QDir().rmdir(place) : QFile::remove(place));

    QTRY_VERIFY(m_page->findChild<QLocalServer *>()->isListening());
    QVERIFY(label->text().isEmpty());
    // Said once, not at every try.
    QCOMPARE(m_log->count(QStringLiteral("RECEIPT_SERVER_NAME_IN_USE")), inUse + 1);
    auto client = connectClient();
    write(*client, expand("{wide}\n"));
    QTRY_COMPARE(m_shown, Sizes {Wide});
}

void TestReceiptView::anotherAccountCannotAnnounce()
{
    const QString unavailable = OtherAccountSocat::unavailable();
    if (!unavailable.isEmpty())
        QSKIP(qPrintable(unavailable));
    buildPage();
    // Everyone may read the picture; what counts is whether the path reaches the page.
    QTemporaryDir shared;
    QVERIFY(QFile::setPermissions(shared.path(), QFile::ReadOwner | QFile::WriteOwner
                                                         | QFile::ExeOwner | QFile::ReadOther
                                                         | QFile::ExeOther));
    const QString picture = shared.filePath(QStringLiteral("hers.png"));
    QVERIFY(savePicture(picture, QSize(300, 100)));

    OtherAccountSocat announcer(
            {QStringLiteral("STDIN"), QStringLiteral("UNIX-CONNECT:") + socketPath(*m_page)});
    announcer.process().write(picture.toUtf8() + '\n');
    announcer.process().closeWriteChannel();
    QVERIFY2(!announcer.succeeded(), announcer.process().readAllStandardError().constData());

    // The page went on with nothing of hers: the next picture is the first one shown.
    auto sentinel = connectClient();
    write(*sentinel, expand("{square}\n"));
    QTRY_COMPARE(m_shown, Sizes {Square});
}

void TestReceiptView::anotherAccountCannotTakeTheName()
{
    const QString unavailable = OtherAccountSocat::unavailable();
    if (!unavailable.isEmpty())
        QSKIP(qPrintable(unavailable));
    const QString place = placeOfTheSocket();
    // Before the page: under the name in the shared temporary folder, and where the page
    // listens.
    const QString shared = QDir(QDir::tempPath()).filePath(serverName());
    m_leftBehind << shared << place;
    OtherAccountSocat sharedListener(
            {QStringLiteral("UNIX-LISTEN:") + shared + QStringLiteral(",fork"),
             QStringLiteral("STDOUT")});
    QVERIFY(sharedListener.process().waitForStarted(OtherAccountMs));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(shared)
                                     || sharedListener.process().state() == QProcess::NotRunning,
                             OtherAccountMs);
    QCOMPARE(sharedListener.process().state(), QProcess::Running);
    if (place != shared) {
        OtherAccountSocat ownListener(
                {QStringLiteral("UNIX-LISTEN:") + place, QStringLiteral("STDOUT")});
        QVERIFY(!ownListener.succeeded());
        QVERIFY(!QFileInfo::exists(place));
    }

    buildPage();
    QVERIFY(m_page->findChild<QLocalServer *>()->isListening());
    const QString picture = path(QStringLiteral("wide.png"));
    QVERIFY(announceReceiptFile(serverName(), picture));
    QTRY_COMPARE(m_shown, Sizes {Wide});
    QCOMPARE(sharedListener.process().readAllStandardOutput(), QByteArray());
}

void TestReceiptView::announcementShowsTheLastReceiptPage()
{
    MainWindow window(nullptr);
    auto *pages = ventrixtest::child<QStackedWidget>(window, "mainTabs");
    QVERIFY(pages->currentWidget()->objectName() != QStringLiteral("pageCheck"));
    auto client = std::make_unique<QLocalSocket>();
    client->connectToServer(socketPath(window));
    QVERIFY(client->waitForConnected(ConnectMs));
    write(*client, expand("{wide}\n"));
    QTRY_COMPARE(pages->currentWidget()->objectName(), QStringLiteral("pageCheck"));
    QVERIFY(ventrixtest::child<QToolButton>(window, "tbCheck")->isChecked());
}

Q_DECLARE_METATYPE(qtkit::RuntimeFolder::Problem)

void TestReceiptView::folderReasonsAreRussian_data()
{
    QTest::addColumn<qtkit::RuntimeFolder::Problem>("problem");
    QTest::addColumn<int>("error");

    using P = qtkit::RuntimeFolder::Problem;
    QTest::newRow("no account") << P::NoAccount << 0;
    QTest::newRow("home missing") << P::HomeUnreachable << ENOENT;
    QTest::newRow("home not allowed") << P::HomeUnreachable << EACCES;
    QTest::newRow("home of another account") << P::HomeForeign << 0;
    QTest::newRow("home open to others") << P::HomeOpenToOthers << 0;
    QTest::newRow("folder not made, disk full") << P::FolderUnreachable << ENOSPC;
    QTest::newRow("folder not made, read-only") << P::FolderUnreachable << EROFS;
    QTest::newRow("folder not made, odd error") << P::FolderUnreachable << EIO;
    QTest::newRow("a link in its place") << P::NotAFolder << 0;
    QTest::newRow("folder of another account") << P::FolderForeign << 0;
    QTest::newRow("folder not tightened") << P::FolderNotTightened << EPERM;
}

// What the page says of a runtime folder it cannot have: Russian, naming the place and
// the account, whatever the library says in English for the log.
void TestReceiptView::folderReasonsAreRussian()
{
    QFETCH(qtkit::RuntimeFolder::Problem, problem);
    QFETCH(int, error);
    qtkit::RuntimeFolder::Failure failure;
    failure.problem = problem;
    failure.place = QStringLiteral("/дом/анна/папка");
    // A user id without an account: the reason names it by its number.
    failure.owner = 3999999;
    QVERIFY(!::getpwuid(failure.owner));
    failure.error = error;
    failure.text = QStringLiteral("the folder cannot be made: Permission denied");
    const QString text = ReceiptServerReason::folderText(failure);
    QVERIFY(!text.isEmpty());
    QCOMPARE(latinWords(text, {}), QString());
    if (problem != qtkit::RuntimeFolder::Problem::NoAccount)
        QVERIFY2(text.contains(failure.place), qPrintable(text));
    if (problem == qtkit::RuntimeFolder::Problem::NoAccount
        || problem == qtkit::RuntimeFolder::Problem::HomeForeign
        || problem == qtkit::RuntimeFolder::Problem::FolderForeign) {
        QVERIFY2(text.contains(QStringLiteral("3999999")), qPrintable(text));
    }
}

void TestReceiptView::socketReasonsAreRussian_data()
{
    QTest::addColumn<QAbstractSocket::SocketError>("error");
    QTest::newRow("access") << QAbstractSocket::SocketAccessError;
    QTest::newRow("address in use") << QAbstractSocket::AddressInUseError;
    QTest::newRow("name error") << QAbstractSocket::HostNotFoundError;
    QTest::newRow("resources") << QAbstractSocket::SocketResourceError;
    QTest::newRow("unknown") << QAbstractSocket::UnknownSocketError;
    QTest::newRow("unexpected") << QAbstractSocket::SocketTimeoutError;
}

void TestReceiptView::socketReasonsAreRussian()
{
    QFETCH(QAbstractSocket::SocketError, error);
    const QString text = ReceiptServerReason::socketText(error);
    QVERIFY(!text.isEmpty());
    QCOMPARE(latinWords(text, {}), QString());
}

// Qt cannot listen under a name longer than a socket's path may be: the page says so
// in Russian, and Qt's English goes to the log.
void TestReceiptView::socketThatCannotBeOpenedIsSaidInRussian()
{
    ventrixtest::setTiming(&VentrixTimings::receiptServerRetryMs, ShortRetryMs);
    const QString name = serverName() + QLatin1Char('-') + QString(120, QLatin1Char('x'));
    CheckWidget::setServerNameForTest(name);
    const int notListening = m_log->count(QStringLiteral("RECEIPT_SERVER_NOT_LISTENING"));
    buildPage();
    auto *label = m_page->findChild<QLabel *>(QStringLiteral("label"));
    QVERIFY(!m_page->findChild<QLocalServer *>()->isListening());
    const QString place = qtkit::RuntimeFolder::filePath(name);
    QVERIFY(!place.isEmpty());
    QVERIFY2(label->text().startsWith(QStringLiteral("Последний чек не показывается: ") + place
                                      + QStringLiteral(" не открывается (")),
             qPrintable(label->text()));
    QVERIFY2(label->text().endsWith(QStringLiteral("). Новая попытка через 1 с.")),
             qPrintable(label->text()));
    QCOMPARE(latinWords(label->text(), {place}), QString());
    // Said once in the log, with Qt's own words, however often it is tried.
    QTest::qWait(3 * ShortRetryMs);
    QCOMPARE(m_log->count(QStringLiteral("RECEIPT_SERVER_NOT_LISTENING")), notListening + 1);
    QVERIFY(m_log->contains(QStringLiteral("QLocalServer::listen")));
}

void TestReceiptView::pageOfAnotherAccountThanTheProfilesSaysWhose_data()
{
    QTest::addColumn<bool>("othersProfile");
    QTest::newRow("own profile") << false;
    QTest::newRow("profile of another account") << true;
}

// Run as root (as the services strip's install asks), ventrix listens in root's runtime
// folder, where the desktop user's print service never announces: the page says whose
// ventrix shows the receipts rather than stay blank.
void TestReceiptView::pageOfAnotherAccountThanTheProfilesSaysWhose()
{
    QFETCH(bool, othersProfile);
    const passwd *nobody = ::getpwnam("nobody");
    if (othersProfile && (::geteuid() != 0 || !nobody))
        QSKIP("Giving the profile folder to another account takes root and the account nobody");
    QTemporaryDir profile;
    QVERIFY(profile.isValid());
    const QString telvo = profile.filePath(QStringLiteral("TELVO"));
    QVERIFY(QDir().mkdir(telvo));
    if (othersProfile)
        QCOMPARE(::chown(QFile::encodeName(telvo).constData(), nobody->pw_uid, nobody->pw_gid), 0);
    EnvironmentOverride environment;
    environment.set("ALLUSERSPROFILE", QFile::encodeName(profile.path()));
    buildPage();
    auto *label = m_page->findChild<QLabel *>(QStringLiteral("label"));
    QVERIFY(m_page->findChild<QLocalServer *>()->isListening());
    if (!othersProfile) {
        QVERIFY(label->text().isEmpty());
        return;
    }
    const QString self = qtkit::UserAccount::loginOf(::geteuid());
    QCOMPARE(label->text(),
             QStringLiteral("Конфигуратор запущен от имени учётной записи %1, а папка профиля %2 "
                            "принадлежит учётной записи nobody. Чеки, которые печатают программы "
                            "nobody (служба печати), показывает конфигуратор, запущенный от имени "
                            "nobody; сюда придут только чеки программ учётной записи %1.")
                     .arg(self, telvo));
    QVERIFY(label->isVisibleTo(m_page.get()));
    QVERIFY(label->wordWrap());
    // A receipt of the running account's own programs still shows.
    auto client = connectClient();
    write(*client, expand("{wide}\n"));
    QTRY_COMPARE(m_shown, Sizes {Wide});
    QVERIFY(label->text().isEmpty());
}

VENTRIX_TEST_MAIN(TestReceiptView)
#include "tst_receiptview.moc"
