// Virtual null-modem pairs made by the com0com stand-in where the build puts it, beside the
// ventrix program, driven through the controller as the configurator drives it; the ports
// are opened by name as kovar opens its serial line. Needs socat. Every test has a ports
// folder of its own and ends the relays it leaves behind, whatever its outcome.

#include "com0comcontroller.h"

#include "support/environmentoverride.h"
#include "support/folderstate.h"
#include "support/nullmodemrelays.h"

#include "qtkit/virtualserialports.h"

#include <QDir>
#include <QLibrary>
#include <QSerialPort>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Pairs = Com0ComController::Pairs;

// With the variable unset this is "/configurator", and the check for the library in initTestCase
// stops the run.
QString ventrixDir()
{
    return qEnvironmentVariable("KOVAR_BINARY_DIR") + QStringLiteral("/configurator");
}

// Both ends opened by port name, as kovar and a point-of-sale program open them.
class PairEnds
{
public:
    // Side B is not opened when side A fails, so its error text then says nothing about side B.
    bool open(const QString &portA, const QString &portB)
    {
        a.setPortName(qtkit::VirtualSerialPorts::systemLocation(portA));
        b.setPortName(qtkit::VirtualSerialPorts::systemLocation(portB));
        return a.open(QIODevice::ReadWrite) && b.open(QIODevice::ReadWrite);
    }
    // Sends the bytes into one end and returns what arrives at the other. On a timeout the result
    // is short, and the caller's comparison fails.
    static QByteArray carry(QSerialPort &from, QSerialPort &to, const QByteArray &bytes)
    {
        from.write(bytes);
        // No event loop runs in these tests, so the buffered bytes go out only while something
        // waits for them.
        from.waitForBytesWritten(5000);
        QByteArray received;
        // The bytes may arrive in pieces. The five seconds apply to each wait, not to the whole
        // transfer.
        while (received.size() < bytes.size() && to.waitForReadyRead(5000))
            received += to.readAll();
        return received;
    }

    QSerialPort a;
    QSerialPort b;
};

} // namespace

// Each test works in a profile folder of its own, which ALLUSERSPROFILE points to. The relays are
// separate processes that outlive the controller, so the tests find them through the ports folder
// and not through the controller.
class TestCom0ComPairs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void pairCarriesBytesUntilRemoved();
    void pairOutlivesTheController();
    void goneRelayIsStartedAgain();
    void onePairAtMost();
    void damagedPairListIsLeftAlone_data();
    void damagedPairListIsLeftAlone();
    void relayThatCannotStartMakesNoPair();
    void badPortsAreRefused_data();
    void badPortsAreRefused();
    void pairInTheUsersFolderIsTheUsers();
    void portsFolderSwappedForALinkGetsNoPair();

private:
    // What this computer lacks for a profile whose TELVO folder is the desktop user's,
    // played by nobody, made by root; empty when it lacks nothing.
    QString lackForUsersProfile();
    bool makeUsersProfile();

    QString folder() const { return qtkit::VirtualSerialPorts::folder(); }
    QString link(const QString &port) const { return folder() + QLatin1Char('/') + port; }

    std::unique_ptr<QTemporaryDir> m_profile;
    EnvironmentOverride m_environment;
    // Both ids are filled in by lackForUsersProfile() when it finds nothing lacking. Until then
    // they are 0, which is root, so makeUsersProfile() must not be called first.
    uid_t m_user = 0;
    gid_t m_usersGroup = 0;
};

// Runs once before all tests. When it fails, Qt Test runs none of them.
void TestCom0ComPairs::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty(),
             "socat is needed (tools/setup installs it)");
    QVERIFY(QFile::exists(ventrixDir() + QStringLiteral("/com0com/setup.dll")));
}

void TestCom0ComPairs::init()
{
    m_profile = std::make_unique<QTemporaryDir>();
    QVERIFY(m_profile->isValid());
    m_environment.set("ALLUSERSPROFILE", QFile::encodeName(m_profile->path()));
}

// Runs after a failed or skipped test too.
void TestCom0ComPairs::cleanup()
{
    // The relays are looked up by their ports folder, so they are ended before the profile that
    // contains it is deleted.
    killNullModemRelaysIn(folder());
    m_profile.reset();
}

void TestCom0ComPairs::pairCarriesBytesUntilRemoved()
{
    Com0ComController controller(ventrixDir());
    QVERIFY(controller.isLoaded());
    QVERIFY(controller.getPairs().isEmpty());

    QVERIFY(controller.installPair());
    const Pairs pairs = controller.getPairs();
    QCOMPARE(pairs.size(), 1);
    QCOMPARE(pairs.first(), qMakePair(QStringLiteral("COM1"), QStringLiteral("COM21")));
    QVERIFY(QFileInfo::exists(link(QStringLiteral("COM1"))));
    QVERIFY(QFileInfo::exists(link(QStringLiteral("COM21"))));
    QCOMPARE(nullModemRelaysIn(folder()).size(), 1);
    // Both ends of the new pair count as names in use, so a later search for free names passes
    // over them.
    QCOMPARE(controller.getBysyPorts(),
             QStringList({QStringLiteral("COM1"), QStringLiteral("COM21")}));

    {
        // The block closes both ports before the pair is removed.
        PairEnds ends;
        QVERIFY2(ends.open(QStringLiteral("COM1"), QStringLiteral("COM21")),
                 qPrintable(ends.a.errorString() + QLatin1Char(' ') + ends.b.errorString()));
        // The literal keeps its full size of five bytes, including the zero in the middle, so this
        // also shows that control bytes and zeros pass unchanged.
        QCOMPARE(PairEnds::carry(ends.a, ends.b, QByteArrayLiteral("\xFE\x01\x00\x48\xFD")),
                 QByteArrayLiteral("\xFE\x01\x00\x48\xFD"));
        QCOMPARE(PairEnds::carry(ends.b, ends.a, QByteArrayLiteral("answer")),
                 QByteArrayLiteral("answer"));
    }

    QVERIFY(controller.removePairs());
    QVERIFY(controller.getPairs().isEmpty());
    QVERIFY(nullModemRelaysIn(folder()).isEmpty());
    // exists() is also false for a link whose target is gone. Asking for the link itself catches
    // one that was left behind.
    QVERIFY(!QFileInfo(link(QStringLiteral("COM1"))).isSymLink());
    QVERIFY(!QFileInfo(link(QStringLiteral("COM21"))).isSymLink());
    // Without a pair behind it, the name comes back unchanged.
    QCOMPARE(qtkit::VirtualSerialPorts::systemLocation(QStringLiteral("COM21")),
             QStringLiteral("COM21"));
}

void TestCom0ComPairs::pairOutlivesTheController()
{
    {
        Com0ComController controller(ventrixDir());
        // The controller is destroyed at the end of this block, and the relay it started must
        // still be running afterwards.
        QVERIFY(controller.installPair());
    }
    QCOMPARE(nullModemRelaysIn(folder()).size(), 1);

    Com0ComController controller(ventrixDir());
    QCOMPARE(controller.getPairs().size(), 1);
    // Reading the pairs with a second controller must not start another relay for a pair whose
    // relay is alive.
    QCOMPARE(nullModemRelaysIn(folder()).size(), 1);
    // This controller did not make the pair itself, so it has to find and end the relay from what
    // the first one left behind.
    QVERIFY(controller.removePairs());
    QVERIFY(nullModemRelaysIn(folder()).isEmpty());
}

void TestCom0ComPairs::goneRelayIsStartedAgain()
{
    Com0ComController controller(ventrixDir());
    QVERIFY(controller.installPair());
    const QList<qint64> first = nullModemRelaysIn(folder());
    QCOMPARE(first.size(), 1);
    // As after a restart of the computer: the relay is gone, its links are left.
    ::kill(pid_t(first.first()), SIGKILL);
    // The killed process does not vanish at once, so the check is repeated until it has.
    QTRY_VERIFY(nullModemRelaysIn(folder()).isEmpty());

    // This call is more than a query: it starts the missing relay, so it has to come before the
    // relays are counted.
    QCOMPARE(controller.getPairs().size(), 1);
    const QList<qint64> second = nullModemRelaysIn(folder());
    QCOMPARE(second.size(), 1);
    // A different process id proves that a new relay was started.
    QVERIFY(second != first);
    PairEnds ends;
    QVERIFY(ends.open(QStringLiteral("COM1"), QStringLiteral("COM21")));
    QCOMPARE(PairEnds::carry(ends.a, ends.b, QByteArrayLiteral("again")),
             QByteArrayLiteral("again"));
}

void TestCom0ComPairs::onePairAtMost()
{
    // A port of another program takes the first name of side A.
    QVERIFY(QDir().mkpath(folder()));
    QVERIFY(QFile::link(QStringLiteral("/dev/null"), link(QStringLiteral("COM1"))));
    Com0ComController controller(ventrixDir());
    QVERIFY(controller.installPair());
    // The second call succeeds without making anything, as the counts below show.
    QVERIFY(controller.installPair());
    // COM1 is taken by the link, so side A moves on to COM2. Side B is chosen separately and stays
    // COM21.
    QCOMPARE(controller.getPairs().value(0),
             qMakePair(QStringLiteral("COM2"), QStringLiteral("COM21")));
    QCOMPARE(controller.getPairs().size(), 1);
    QCOMPARE(nullModemRelaysIn(folder()).size(), 1);
    QVERIFY(controller.removePairs());
    // Removing the pair must leave the other program's link in place.
    QVERIFY(QFileInfo(link(QStringLiteral("COM1"))).isSymLink());
}

void TestCom0ComPairs::damagedPairListIsLeftAlone_data()
{
    QTest::addColumn<QByteArray>("damaged");
    // This is not valid JSON. The other rows parse, but their content cannot be used.
    QTest::newRow("cut short") << QByteArrayLiteral("{\"pairs\":[{\"number\":0,\"portA\":\"COM1\"");
    QTest::newRow("a path for a port")
            << QByteArrayLiteral("{\"pairs\":[{\"number\":0,\"portA\":\"../../COM1\","
                                 "\"portB\":\"COM21\",\"relay\":1}]}");
    // 1e300 is a valid JSON number but fits no process id.
    QTest::newRow("a relay id out of range")
            << QByteArrayLiteral("{\"pairs\":[{\"number\":0,\"portA\":\"COM1\","
                                 "\"portB\":\"COM21\",\"relay\":1e300}]}");
    QTest::newRow("no list") << QByteArrayLiteral("[]");
}

// The file is never saved over, so the relays it names are not lost.
void TestCom0ComPairs::damagedPairListIsLeftAlone()
{
    QFETCH(QByteArray, damaged);
    QVERIFY(QDir().mkpath(folder()));
    QFile list(folder() + QStringLiteral("/pairs.json"));
    QVERIFY(list.open(QIODevice::WriteOnly));
    QCOMPARE(list.write(damaged), qint64(damaged.size()));
    // Closing writes the bytes out before the controller reads them, and lets the same object be
    // opened again for the comparison.
    list.close();

    Com0ComController controller(ventrixDir());
    QVERIFY(controller.getPairs().isEmpty());
    // An unreadable list also shows no pairs, but it must not be taken for an empty one, or the
    // install would go ahead and replace the file.
    QVERIFY(!controller.installPair());
    QVERIFY(nullModemRelaysIn(folder()).isEmpty());
    QVERIFY(list.open(QIODevice::ReadOnly));
    QCOMPARE(list.readAll(), damaged);
}

void TestCom0ComPairs::relayThatCannotStartMakesNoPair()
{
    Com0ComController controller(ventrixDir());
    bool installed = false;
    {
        EnvironmentOverride environment;
        // The profile folder holds no programs, so socat cannot be found there.
        environment.set("PATH", QFile::encodeName(m_profile->path()));
        installed = controller.installPair();
    }
    QVERIFY(!installed);
    QVERIFY(controller.getPairs().isEmpty());
    // A failed start must not leave a link behind that keeps COM1 looking taken.
    QVERIFY(!QFileInfo(link(QStringLiteral("COM1"))).isSymLink());
}

void TestCom0ComPairs::badPortsAreRefused_data()
{
    QTest::addColumn<QByteArray>("sideA");
    QTest::addColumn<QByteArray>("sideB");
    QTest::newRow("a path") << QByteArrayLiteral("PortName=../COM1")
                            << QByteArrayLiteral("PortName=COM21");
    // In a socat address a comma begins further options, so this text would add to the command if
    // it were passed on.
    QTest::newRow("socat options")
            << QByteArrayLiteral("PortName=COM1") << QByteArrayLiteral("PortName=COM21,exec=touch");
    QTest::newRow("four digits") << QByteArrayLiteral("PortName=COM1000")
                                 << QByteArrayLiteral("PortName=COM21");
    QTest::newRow("lower case") << QByteArrayLiteral("PortName=com1")
                                << QByteArrayLiteral("PortName=COM21");
    QTest::newRow("another parameter")
            << QByteArrayLiteral("RealPortName=COM1") << QByteArrayLiteral("PortName=COM21");
    // Both ends would need the same link.
    QTest::newRow("one name twice")
            << QByteArrayLiteral("PortName=COM1") << QByteArrayLiteral("PortName=COM1");
    QTest::newRow("empty") << QByteArray() << QByteArrayLiteral("PortName=COM21");
}

// Port names become file names and socat arguments: the library takes nothing but COMn.
void TestCom0ComPairs::badPortsAreRefused()
{
    QFETCH(QByteArray, sideA);
    QFETCH(QByteArray, sideB);
    // The library is called directly because the controller picks its own port names and could not
    // pass these.
    QLibrary library(ventrixDir() + QStringLiteral("/com0com/setup.dll"));
    QVERIFY2(library.load(), qPrintable(library.errorString()));
    using InstallPorts = bool (*)(const char *, const char *, const char *, int);
    // The cast tells the compiler the signature and nothing checks it, so the type above has to
    // match the library's function.
    const auto installPorts = reinterpret_cast<InstallPorts>(library.resolve("InstallPorts"));
    QVERIFY(installPorts);
    QVERIFY(!installPorts("com0com.inf", sideA.constData(), sideB.constData(), 1));
    QVERIFY(nullModemRelaysIn(folder()).isEmpty());
    // "../COM1" would land here, one level above the ports folder.
    QVERIFY(!QFileInfo::exists(m_profile->filePath(QStringLiteral("TELVO/COM1"))));
    // QDir::System is needed to list links whose target is missing, which the other filters leave
    // out.
    QVERIFY(QDir(folder())
                    .entryList(QDir::System | QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)
                    .filter(QStringLiteral("COM"))
                    .isEmpty());
}

// Returns the reason to skip, or an empty text once both ids are stored for makeUsersProfile().
QString TestCom0ComPairs::lackForUsersProfile()
{
    if (::geteuid() != 0)
        return QStringLiteral("Root's pairs in another account's folder need root");
    const passwd *nobody = ::getpwnam("nobody");
    if (!nobody)
        return QStringLiteral("This computer has no account nobody to own the profile");
    if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        return QStringLiteral("setpriv (util-linux) is not installed");
    // getpwnam() returns shared storage that a later call may overwrite, so the ids are copied at
    // once.
    m_user = nobody->pw_uid;
    m_usersGroup = nobody->pw_gid;
    return QString();
}

// The temporary folder is made for its owner alone. It is opened to 0755 so that nobody can reach
// TELVO inside it, which is then closed to all but nobody.
bool TestCom0ComPairs::makeUsersProfile()
{
    const QString telvo = m_profile->filePath(QStringLiteral("TELVO"));
    return ::chmod(QFile::encodeName(m_profile->path()).constData(), 0755) == 0
           && QDir().mkdir(telvo)
           && ::chown(QFile::encodeName(telvo).constData(), m_user, m_usersGroup) == 0
           && ::chmod(QFile::encodeName(telvo).constData(), 0700) == 0;
}

// ventrix run as root, as the unit installer asks, makes the pair in the desktop user's
// folder: the relay works there with the user's rights, so that no link of the user's
// leads it elsewhere, and kovar, run as the user, may open its ports.
void TestCom0ComPairs::pairInTheUsersFolderIsTheUsers()
{
    const QString lack = lackForUsersProfile();
    if (!lack.isEmpty())
        QSKIP(qPrintable(lack));
    QVERIFY(makeUsersProfile());
    Com0ComController controller(ventrixDir());
    QVERIFY(controller.installPair());

    for (const QString &path :
         QStringList {folder(), folder() + QStringLiteral("/pairs.json"),
                      link(QStringLiteral("COM1")), link(QStringLiteral("COM21"))}) {
        struct stat status = {};
        // lstat() looks at the links themselves; stat() would report the owner of the devices they
        // lead to.
        QVERIFY2(::lstat(QFile::encodeName(path).constData(), &status) == 0, qPrintable(path));
        QCOMPARE(status.st_uid, m_user);
    }
    const QList<qint64> relays = nullModemRelaysIn(folder());
    QCOMPARE(relays.size(), 1);
    struct stat relay = {};
    // The owner of a process's folder in /proc shows which user the process runs as.
    QCOMPARE(::stat(QFile::encodeName(QStringLiteral("/proc/%1").arg(relays.first())).constData(),
                    &relay),
             0);
    QCOMPARE(relay.st_uid, m_user);
    {
        PairEnds ends;
        QVERIFY2(ends.open(QStringLiteral("COM1"), QStringLiteral("COM21")),
                 qPrintable(ends.a.errorString() + QLatin1Char(' ') + ends.b.errorString()));
        QCOMPARE(PairEnds::carry(ends.a, ends.b, QByteArrayLiteral("sale")),
                 QByteArrayLiteral("sale"));
    }
    QVERIFY(controller.removePairs());
    QVERIFY(nullModemRelaysIn(folder()).isEmpty());
    QVERIFY(!QFileInfo(link(QStringLiteral("COM1"))).isSymLink());
}

void TestCom0ComPairs::portsFolderSwappedForALinkGetsNoPair()
{
    const QString lack = lackForUsersProfile();
    if (!lack.isEmpty())
        QSKIP(qPrintable(lack));
    QVERIFY(makeUsersProfile());
    const QString rootOnly = m_profile->filePath(QStringLiteral("rootonly"));
    QVERIFY(QDir().mkdir(rootOnly));
    QCOMPARE(::chmod(QFile::encodeName(rootOnly).constData(), 0700), 0);
    // The ports folder itself becomes a link to a folder that only root may enter. A controller
    // running as root could follow it, which is what must not happen.
    QVERIFY(QFile::link(rootOnly, folder()));
    // lchown() changes the owner of the link; chown() would hand the root-only folder to the user.
    QCOMPARE(::lchown(QFile::encodeName(folder()).constData(), m_user, m_usersGroup), 0);
    const QStringList before = folderState(rootOnly);

    Com0ComController controller(ventrixDir());
    const bool installed = controller.installPair();

    // The folder is compared before the result, so anything written there is reported even when
    // the install also claims success.
    QCOMPARE(folderState(rootOnly), before);
    QVERIFY(!installed);
    // Relays are looked up by the link's target, where one that had followed the link would be
    // working.
    QVERIFY(nullModemRelaysIn(rootOnly).isEmpty());
}

QTEST_GUILESS_MAIN(TestCom0ComPairs)
#include "tst_com0compairs.moc"
