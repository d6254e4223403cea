// An account that cannot get onto the message bus, or that starts the configurator on
// another account's profile folder, is told why and what to do, in Russian: in one line of
// the status bar, whole in its tool tip, and where a request to the fiscal core that got no
// answer is reported. The texts are checked for what they must name, not copied here.

#include "support/environmentoverride.h"
#include "support/mosquittobroker.h"
#include "support/promptrecorder.h"
#include "support/ventrixtestroot.h"
#include "support/windowtour.h"

#include "bus/cashboxbuscontroller.h"
#include "frcfgroot.h"
#include "mainwindow.h"
#include "protocol/frcommandscontroller.h"
#include "protocol/linkfailure.h"
#include "settings/profileowner.h"
#include "ui/busfailuretext.h"
#include "ui/elidedlabel.h"
#include "ui/linkfailuretext.h"
#include "ui/profileownernotice.h"
#include "widgets/localservices/drvnetworkwidget.h"
#include "widgets/reports/receiptserverreason.h"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QLocalServer>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <algorithm>
#include <optional>
#include <pwd.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The broker answers a login at once; this only bounds a broken one.
constexpr int BusWaitMs = 20000;

QString loginOf(uid_t uid)
{
    const passwd *entry = ::getpwuid(uid);
    return entry ? QFile::decodeName(entry->pw_name) : QString::number(uid);
}

// The command that gives the account its own access to the bus: the accounts script
// beside the program, run with sudo, for the account named after the login.
QString accessCommand(const QString &login)
{
    return QStringLiteral("sudo %1/relayd-accounts %2:%2")
            .arg(QCoreApplication::applicationDirPath(), login);
}

struct Account
{
    uid_t uid = 0;
    gid_t gid = 0;
};

std::optional<Account> account(const char *login)
{
    const passwd *entry = ::getpwnam(login);
    return entry ? std::optional<Account>(Account {entry->pw_uid, entry->pw_gid}) : std::nullopt;
}

bool give(const QString &path, const Account &owner, mode_t mode)
{
    const QByteArray name = QFile::encodeName(path);
    return ::chown(name.constData(), owner.uid, owner.gid) == 0
           && ::chmod(name.constData(), mode) == 0;
}

// The calling thread looks at files with the rights of another account, as that account's
// configurator would; the process's other threads keep theirs.
class FileRightsOf
{
public:
    explicit FileRightsOf(const Account &account)
        : m_gid(gid_t(::setfsgid(account.gid)))
        , m_uid(uid_t(::setfsuid(account.uid)))
    { }
    ~FileRightsOf()
    {
        ::setfsuid(m_uid);
        ::setfsgid(m_gid);
    }
    FileRightsOf(const FileRightsOf &) = delete;
    FileRightsOf &operator=(const FileRightsOf &) = delete;

private:
    gid_t m_gid;
    uid_t m_uid;
};

} // namespace

class TestAccountNotices : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void unreachableBusIsExplained_data();
    void unreachableBusIsExplained();
    void reasonTellsWhatHelps_data();
    void reasonTellsWhatHelps();
    void profileOwnerIsFoundAlike_data();
    void profileOwnerIsFoundAlike();
    void furtherAccountIsToldWhatIsTrue_data();
    void furtherAccountIsToldWhatIsTrue();
};

void TestAccountNotices::unreachableBusIsExplained_data()
{
    QTest::addColumn<QString>("setup");
    // What the status bar must name.
    QTest::addColumn<QStringList>("named");

    const QString login = loginOf(::geteuid());
    const QStringList access {login, accessCommand(login),
                              QStringLiteral("sudo systemctl reload mosquitto")};
    QTest::newRow("broker refuses the account") << "wrong password" << access;
    QTest::newRow("no account file") << "no account file" << access;
    QTest::newRow("broker not running")
            << "no socket" << QStringList {QStringLiteral("sudo systemctl start mosquitto")};
}

// Before, the status bar said nothing, and a page reported a timeout of the services.
void TestAccountNotices::unreachableBusIsExplained()
{
    QFETCH(QString, setup);
    QFETCH(QStringList, named);

    MosquittoBroker broker(MosquittoBroker::Listener::Socket);
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    QTemporaryDir files;
    QVERIFY(files.isValid());
    EnvironmentOverride environment;
    if (setup == QLatin1String("wrong password")) {
        const QString path = files.filePath(QStringLiteral("wrong.account"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write("user=" + broker.user().toUtf8() + "\npassword=wrong\n") > 0);
        file.close();
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0600) == 0);
        environment.set("RELAYD_ACCOUNT_FILE", QFile::encodeName(path));
    } else if (setup == QLatin1String("no account file")) {
        environment.set("RELAYD_ACCOUNT_FILE",
                        QFile::encodeName(files.filePath(QStringLiteral("none.account"))));
    } else {
        environment.set("RELAYD_ADDRESS",
                        QFile::encodeName(files.filePath(QStringLiteral("relayd.sock"))));
    }

    CashboxBusController *bus = ventrixtest::root().busController();
    bus->start();
    const auto stop = qScopeGuard([bus] { bus->stop(); });
    ventrixtest::root().setUpLocale();
    MainWindow window(nullptr);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const auto *state = window.findChild<ElidedLabel *>(QStringLiteral("lbBusState"));
    QVERIFY(state);
    QTRY_VERIFY_WITH_TIMEOUT(!state->toolTip().isEmpty(), BusWaitMs);
    // The whole story in the tool tip, its first sentence on the bar.
    const QString text = state->toolTip();
    for (const QString &name : named)
        QVERIFY2(text.contains(name), qPrintable(text));
    QVERIFY(text.startsWith(state->line()));
    QVERIFY(state->isVisible());

    // The driver tab as it opens: each failure names the bus in the status bar's words.
    PromptRecorder &prompts = ventrixtest::prompts();
    prompts.clear();
    window.findChild<DrvNetworkWidget *>(QStringLiteral("tabServiceNetwork"))->reload();
    QCOMPARE(prompts.count(), 2);
    for (const PromptRecorder::Prompt &prompt : prompts.prompts())
        QVERIFY2(prompt.text.contains(QLatin1Char('\n') + text + QLatin1Char('\n')),
                 qPrintable(prompt.text));

    // Beside it, why the register's link failed is shown whole; the bus keeps one line.
    window.resize(1280, 720);
    const LinkFailure failure(LinkFailure::UnknownAccount, QStringLiteral("localhost:3333"));
    Q_EMIT ventrixtest::root().commandsController()->linkFailed(failure, {});
    const auto *link = window.findChild<QLabel *>(QStringLiteral("lbLinkFailure"));
    QVERIFY(link);
    QTRY_VERIFY(link->isVisible());
    QCOMPARE(link->text(), LinkFailureText::text(failure));
    QTRY_VERIFY(link->height() >= link->heightForWidth(link->width()));
    QVERIFY(state->isVisible());
    QVERIFY(state->sizeHint().height() < 2 * state->fontMetrics().lineSpacing());
}

void TestAccountNotices::reasonTellsWhatHelps_data()
{
    using bus::RelaydFailure;
    QTest::addColumn<RelaydFailure>("failure");
    // What the text must advise, and what would not help.
    QTest::addColumn<QString>("advice");
    QTest::addColumn<QString>("notHelping");

    const QString login = QStringLiteral("Выйдите из системы и войдите снова");
    const QString script = accessCommand(QStringLiteral("anna"));
    const QString start = QStringLiteral("sudo systemctl start mosquitto");
    QTest::newRow("not in the group yet") << RelaydFailure::NotInGroup << login << script;
    QTest::newRow("not in the group") << RelaydFailure::NoSocketAccess << script << start;
    QTest::newRow("no account") << RelaydFailure::NoAccount << script << login;
    QTest::newRow("login refused") << RelaydFailure::LoginRefused << script << login;
    QTest::newRow("no broker") << RelaydFailure::NoBroker << start << script;
    QTest::newRow("bad address") << RelaydFailure::BadAddress << "RELAYD_ADDRESS" << start;
    // It runs: starting it would not help, a newer one would.
    QTest::newRow("broker too old")
            << RelaydFailure::OldBroker << "apt-get install mosquitto" << start;
}

void TestAccountNotices::reasonTellsWhatHelps()
{
    QFETCH(bus::RelaydFailure, failure);
    QFETCH(QString, advice);
    QFETCH(QString, notHelping);

    const QString text = BusFailureText::text(failure, QStringLiteral("anna"));
    QVERIFY2(text.contains(advice), qPrintable(text));
    QVERIFY2(!text.contains(notHelping), qPrintable(text));
    QVERIFY(BusFailureText::text(bus::RelaydFailure::None, QStringLiteral("anna")).isEmpty());
}

void TestAccountNotices::profileOwnerIsFoundAlike_data()
{
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QString>("runAs");
    // The owner's login, empty for none known.
    QTest::addColumn<QString>("owner");
    QTest::addColumn<bool>("noticed");

    // profile: whose the all-users profile folder and its TELVO are, and their rights.
    QTest::newRow("its owner") << "nobody's"
                               << "nobody"
                               << "nobody" << false;
    QTest::newRow("another account, open profile") << "nobody's, open"
                                                   << "daemon"
                                                   << "nobody" << true;
    QTest::newRow("another account, closed profile") << "nobody's"
                                                     << "daemon"
                                                     << "nobody" << true;
    // Before, an account that could not look into the profile was told nothing.
    QTest::newRow("another account, profile in a closed folder") << "in a closed folder of nobody's"
                                                                 << "daemon"
                                                                 << "nobody" << true;
    QTest::newRow("root's profile") << "root's"
                                    << "daemon"
                                    << "root" << true;
    // Works there with the owner's rights.
    QTest::newRow("root") << "nobody's"
                          << "root"
                          << "nobody" << false;
    QTest::newRow("no profile yet") << "none"
                                    << "daemon"
                                    << "" << false;
}

// Whose the profile is, is decided in one place (ProfileOwner), whose answer the notice at
// start, the status bar, the last receipt's page and the register link's check take; an
// account that may not look into the profile gets it as well.
void TestAccountNotices::profileOwnerIsFoundAlike()
{
    QFETCH(QString, profile);
    QFETCH(QString, runAs);
    QFETCH(QString, owner);
    QFETCH(bool, noticed);

    if (::geteuid() != 0)
        QSKIP("Folders of other accounts, looked at with their rights, need root");
    const std::optional<Account> nobody = account("nobody");
    const std::optional<Account> looker = account(qPrintable(runAs));
    if (!nobody || !looker)
        QSKIP("This computer lacks the accounts nobody and daemon");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(give(dir.path(), Account {}, 0755));
    const QString allUsers = dir.filePath(QStringLiteral("profile"));
    const QString telvo = allUsers + QStringLiteral("/TELVO");
    if (profile != QLatin1String("none")) {
        QVERIFY(QDir().mkpath(telvo));
        const bool roots = profile == QLatin1String("root's");
        const Account folderOwner = roots ? Account {} : *nobody;
        const mode_t mode = profile.endsWith(QLatin1String("open")) || roots ? 0755 : 0700;
        QVERIFY(give(telvo, folderOwner, mode));
        if (profile.startsWith(QLatin1String("in a closed folder")))
            QVERIFY(give(allUsers, *nobody, 0700));
        else
            QVERIFY(give(allUsers, Account {}, 0755));
    }
    EnvironmentOverride environment;
    environment.set("ALLUSERSPROFILE", QFile::encodeName(allUsers));

    std::optional<uid_t> found;
    QString notice;
    QString receiptNote;
    {
        const FileRightsOf rights(*looker);
        found = ProfileOwner::find();
        notice = ProfileOwnerNotice::text(ProfileOwner::folder(), looker->uid);
        receiptNote = ReceiptServerReason::foreignProfileText(looker->uid);
    }
    QCOMPARE(found ? loginOf(*found) : QString(), owner);
    if (noticed) {
        for (const QString &name :
             {owner, QDir::toNativeSeparators(telvo), runAs, accessCommand(runAs)})
            QVERIFY2(notice.contains(name), qPrintable(notice));
    } else {
        QVERIFY2(notice.isEmpty(), qPrintable(notice));
    }
    // The last receipt's page says whose programs' receipts it will not show.
    if (!owner.isEmpty() && owner != runAs)
        QVERIFY2(receiptNote.contains(owner), qPrintable(receiptNote));
    else
        QVERIFY2(receiptNote.isEmpty(), qPrintable(receiptNote));
}

void TestAccountNotices::furtherAccountIsToldWhatIsTrue_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<int>("points");
    QTest::addColumn<bool>("busAccess");

    QTest::newRow("1280 x 720, no bus access") << QSize(1280, 720) << 10 << false;
    QTest::newRow("1366 x 768, no bus access") << QSize(1366, 768) << 11 << false;
    // Before, it was told at each start to ask for the access it had.
    QTest::newRow("1280 x 720, bus access given") << QSize(1280, 720) << 10 << true;
}

// A further account of the computer on a profile of another account that is closed to it.
// Without its own access to the bus it is told whose the profile is and who gives the access,
// at start and, in one line, in the status bar, which leaves the page its buttons; before,
// the advice took eight lines there and pushed the page's buttons out of view. Once its
// access works it is told nothing. Either way its mode box says whose the services are, and
// changes nothing.
void TestAccountNotices::furtherAccountIsToldWhatIsTrue()
{
    QFETCH(QSize, screen);
    QFETCH(int, points);
    QFETCH(bool, busAccess);

    if (::geteuid() != 0)
        QSKIP("The configurator runs as another account here: this needs root");
    const std::optional<Account> owner = account("nobody");
    const std::optional<Account> further = account("daemon");
    if (!owner || !further)
        QSKIP("This computer lacks the accounts nobody and daemon");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(give(dir.path(), Account {}, 0755));
    const QString telvo = dir.filePath(QStringLiteral("TELVO"));
    QVERIFY(QDir().mkpath(telvo));
    QVERIFY(give(telvo, *owner, 0700));
    EnvironmentOverride environment;
    environment.set("ALLUSERSPROFILE", QFile::encodeName(dir.path()));
    // Without access: the broker's socket, closed to every account but root. With it: the
    // broker on a port, and the account's own file of the programs' account.
    QLocalServer closedBroker;
    MosquittoBroker broker;
    if (busAccess) {
        QVERIFY2(broker.start(), qPrintable(broker.errorString()));
        const QString path = dir.filePath(QStringLiteral("relayd.daemon.account"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write("user=" + broker.user().toUtf8()
                           + "\npassword=" + broker.password().toUtf8() + "\n")
                > 0);
        file.close();
        QVERIFY(give(path, *further, 0600));
        environment.set("RELAYD_ACCOUNT_FILE", QFile::encodeName(path));
    } else {
        const QString socket = dir.filePath(QStringLiteral("relayd.sock"));
        QVERIFY2(closedBroker.listen(socket), qPrintable(closedBroker.errorString()));
        QVERIFY(give(socket, Account {}, 0600));
        environment.set("RELAYD_ADDRESS", QFile::encodeName(socket));
    }

    // The whole process takes the further account's rights, as its configurator has them.
    QCOMPARE(::setegid(further->gid), 0);
    QCOMPARE(::seteuid(further->uid), 0);
    const auto backToRoot = qScopeGuard([] {
        QVERIFY(::seteuid(0) == 0);
        QVERIFY(::setegid(0) == 0);
    });
    PromptRecorder &prompts = ventrixtest::prompts();
    prompts.clear();
    CashboxBusController *bus = ventrixtest::root().busController();
    QSignalSpy onTheBus(bus, &CashboxBusController::settingsReady);
    bus->start();
    const auto stop = qScopeGuard([bus] { bus->stop(); });
    QApplication::setFont(QFont(QStringLiteral("Sans Serif"), points));
    MainWindow window(nullptr);
    window.resize(screen);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const auto *state = window.findChild<ElidedLabel *>(QStringLiteral("lbBusState"));
    QVERIFY(state);

    if (busAccess) {
        QTRY_VERIFY_WITH_TIMEOUT(onTheBus.count() > 0, BusWaitMs);
        QCoreApplication::processEvents();
        QCOMPARE(prompts.count(), 0);
        QVERIFY(!state->isVisible());
    } else {
        // The notice at start names the owner and the command.
        QTRY_COMPARE_WITH_TIMEOUT(prompts.count(), 1, BusWaitMs);
        const QString notice = prompts.prompts().first().text;
        for (const QString &name :
             {QStringLiteral("nobody"), accessCommand(QStringLiteral("daemon"))})
            QVERIFY2(notice.contains(name), qPrintable(notice));
        // The status bar: the notice's first line, the rest in its tool tip.
        QCOMPARE(state->toolTip(), notice);
        QVERIFY(state->line().contains(QStringLiteral("nobody")));
        QVERIFY(notice.startsWith(state->line()));
        // Whole where it has the room.
        QCOMPARE(state->text(), state->line());
        QVERIFY(state->isVisible());
        QVERIFY(state->sizeHint().height() < 2 * state->fontMetrics().lineSpacing());
        // Told once.
        QCoreApplication::processEvents();
        QCOMPARE(prompts.count(), 1);
    }
    // The service page's buttons stay in view, the page unscrolled.
    for (const char *name : {"pbServiceModeReload", "pbServiceModSave"}) {
        const auto *button = window.findChild<QWidget *>(QLatin1String(name));
        QVERIFY(button && button->isVisible());
        QVERIFY2(ventrixtest::inView(button, button->rect()), name);
    }

    // No mode is shown: the owner's queue is closed to this account. Before, it was
    // "Некорректно сконфигурирован".
    for (const char *mode : {"rbInvalid", "rbBase", "rbFiscSrv"})
        QVERIFY2(!window.findChild<QAbstractButton *>(QLatin1String(mode))->isChecked(), mode);
    // Nor is svcwarden said to be stopped: where it announces itself is closed too. Before,
    // the lamp was red while it ran.
    const auto *lamp = window.findChild<QToolButton *>(QStringLiteral("tbLed"));
    const auto *strip = window.findChild<QLabel *>(QStringLiteral("lbState"));
    QVERIFY(lamp && strip);
    QTRY_VERIFY(strip->text().contains(QStringLiteral("не видно")));
    for (const char *colour : {":/icons/redled.png", ":/icons/greenled.png"})
        QVERIFY(lamp->icon().pixmap(16, 16).toImage()
                != QIcon(QLatin1String(colour)).pixmap(16, 16).toImage());
    // Beside the mode box's own texts: whose the services are. A choice changes nothing,
    // asks nothing and is not blamed on services that run.
    const auto *owned = window.findChild<QLabel *>(QStringLiteral("lServicesOwner"));
    QVERIFY(owned && owned->isVisible());
    QVERIFY2(owned->text().contains(QStringLiteral("nobody"))
                     && owned->text().contains(QStringLiteral("не видно")),
             qPrintable(owned->text()));
    prompts.clear();
    QTest::mouseClick(window.findChild<QAbstractButton *>(QStringLiteral("rbFiscSrv")),
                      Qt::LeftButton);
    QCOMPARE(prompts.count(), 1);
    QCOMPARE(prompts.last().icon, QMessageBox::Critical);
    QVERIFY2(prompts.last().text.contains(QStringLiteral("nobody")),
             qPrintable(prompts.last().text));
    QVERIFY2(!prompts.last().text.contains(QStringLiteral("остановить")),
             qPrintable(prompts.last().text));
    QVERIFY(!window.findChild<QAbstractButton *>(QStringLiteral("rbFiscSrv"))->isChecked());

    // The HTTP port lies in the owner's closed folder: no number passes for it. Before, the
    // default 8088 showed as if read.
    auto *driverTab = window.findChild<DrvNetworkWidget *>(QStringLiteral("tabServiceNetwork"));
    QVERIFY(ventrixtest::openTabsAround(driverTab));
    const auto *httpPort = driverTab->findChild<QSpinBox *>(QStringLiteral("sbHttpPort"));
    QCOMPARE(httpPort->text(), QStringLiteral("—"));
    const auto saysHttpPort = [](const PromptRecorder::Prompt &prompt) {
        return prompt.text.contains(QStringLiteral("HTTP порт"));
    };
    const QList<PromptRecorder::Prompt> told = prompts.prompts();
    QVERIFY(std::any_of(told.cbegin(), told.cend(), saysHttpPort));
}

VENTRIX_TEST_MAIN(TestAccountNotices)
#include "tst_accountnotices.moc"
