// The last-receipt page over a real local socket: what an announcing program writes, in
// one piece or in several, and the pictures the page shows for it.

#include "support/logcapture.h"
#include "support/pageinput.h"
#include "support/ventrixtestroot.h"

#include "frcfgroot.h"
#include "mainwindow.h"
#include "widgets/reports/checkwidget.h"

#include <QImage>
#include <QLabel>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace {

// Long enough that no announcement in these tests ends by a pause.
constexpr int NoPauseMs = 600000;
constexpr int ShortPauseMs = 50;
constexpr int ConnectMs = 10000;

using Sizes = QList<QSize>;

const QSize Wide(600, 200); // a picture 300 x 100, shown twice as large
const QSize Square(600, 600); // 200 x 200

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

} // namespace

class TestReceiptView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void pageAsBuilt();
    void announcement_data();
    void announcement();
    void writerThatPausesWithoutEndingIsShown();
    void secondClientReplacesTheFirst();
    void languageChangeRemovesThePicture();
    void staleSocketFileIsReplaced();
    void nameServedByAnotherProgramIsLeftAlone();
    void announcementShowsTheLastReceiptPage();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    QString serverName() const { return path(QStringLiteral("receiptFile")); }
    void buildPage();
    std::unique_ptr<QLocalSocket> connectClient();
    // Writes each piece and waits until the page has read it, so that every piece reaches
    // the page in a read of its own.
    void write(QLocalSocket &client, const QByteArray &piece);
    QByteArray expand(QByteArray piece) const;

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CheckWidget> m_page;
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
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    CheckWidget::setServerNameForTest(serverName());
    CheckWidget::setAnnouncementPauseForTest(NoPauseMs);
    m_shown.clear();
    QVERIFY(savePicture(path(QStringLiteral("wide.png")), QSize(300, 100)));
    QVERIFY(savePicture(path(QStringLiteral("square.png")), QSize(200, 200)));
    QVERIFY(savePicture(path(QStringLiteral("чек от 1 мая.png")), QSize(300, 100)));
}

void TestReceiptView::cleanup()
{
    m_page.reset();
    m_dir.reset();
}

void TestReceiptView::buildPage()
{
    m_page = std::make_unique<CheckWidget>();
    auto *label = m_page->findChild<QLabel *>(QStringLiteral("label"));
    QVERIFY(label);
    connect(m_page.get(), &CheckWidget::checkRecieved, this,
            [this, label] { m_shown.append(label->pixmap(Qt::ReturnByValue).size()); });
}

std::unique_ptr<QLocalSocket> TestReceiptView::connectClient()
{
    auto client = std::make_unique<QLocalSocket>();
    client->connectToServer(serverName());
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
            QStringLiteral("folder"),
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

    // Programs of other users announce receipts too.
    const QFileInfo socketFile(serverName());
    QVERIFY(socketFile.exists());
    const QFile::Permissions everyone = QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup
                                        | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    QCOMPARE(socketFile.permissions() & everyone, everyone);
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

    buildPage();
    // A picture is on the page before: one that fails leaves it there.
    {
        auto before = connectClient();
        write(*before, expand("{square}\n"));
        QTRY_COMPARE(m_shown, Sizes {Square});
        m_shown.clear();
    }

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
}

void TestReceiptView::writerThatPausesWithoutEndingIsShown()
{
    CheckWidget::setAnnouncementPauseForTest(ShortPauseMs);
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
    QVERIFY(leaveStaleSocket(serverName()));
    QVERIFY(QFileInfo::exists(serverName()));
    buildPage();
    auto client = connectClient();
    QCOMPARE(client->state(), QLocalSocket::ConnectedState);
    write(*client, expand("{wide}\n"));
    QTRY_COMPARE(m_shown, Sizes {Wide});
}

void TestReceiptView::nameServedByAnotherProgramIsLeftAlone()
{
    QLocalServer other;
    QVERIFY(other.listen(serverName()));
    buildPage();
    // The page looked whether anybody answers under the name.
    QVERIFY(other.waitForNewConnection(ConnectMs));
    delete other.nextPendingConnection();

    // The other program keeps its clients, also after the page has gone.
    for (int i = 0; i < 2; ++i) {
        auto client = connectClient();
        QCOMPARE(client->state(), QLocalSocket::ConnectedState);
        QVERIFY(other.waitForNewConnection(ConnectMs));
        delete other.nextPendingConnection();
        m_page.reset();
    }
    QVERIFY(m_shown.isEmpty());
}

void TestReceiptView::announcementShowsTheLastReceiptPage()
{
    MainWindow window(nullptr);
    auto *pages = ventrixtest::child<QStackedWidget>(window, "mainTabs");
    QVERIFY(pages->currentWidget()->objectName() != QStringLiteral("pageCheck"));
    auto client = connectClient();
    write(*client, expand("{wide}\n"));
    QTRY_COMPARE(pages->currentWidget()->objectName(), QStringLiteral("pageCheck"));
    QVERIFY(ventrixtest::child<QToolButton>(window, "tbCheck")->isChecked());
}

VENTRIX_TEST_MAIN(TestReceiptView)
#include "tst_receiptview.moc"
