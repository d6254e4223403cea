// An account that cannot get onto the message bus, or that starts the configurator on
// another account's profile folder, is told why and what to do, in Russian: in the status
// bar and where a request to the fiscal core that got no answer is reported.

#include "support/environmentoverride.h"
#include "support/mosquittobroker.h"
#include "support/promptrecorder.h"
#include "support/ventrixtestroot.h"

#include "bus/cashboxbuscontroller.h"
#include "frcfgroot.h"
#include "mainwindow.h"
#include "protocol/frcommandscontroller.h"
#include "protocol/linkfailure.h"
#include "ui/busfailuretext.h"
#include "ui/linkfailuretext.h"
#include "ui/profileownernotice.h"
#include "widgets/localservices/drvnetworkwidget.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

#include <pwd.h>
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

} // namespace

class TestAccountNotices : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void unreachableBusIsExplained_data();
    void unreachableBusIsExplained();
    void reasonTellsWhatHelps_data();
    void reasonTellsWhatHelps();
    void profileOfAnotherAccountIsNamed_data();
    void profileOfAnotherAccountIsNamed();
};

void TestAccountNotices::unreachableBusIsExplained_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("text");

    const QString login = loginOf(::geteuid());
    const QString refused
            = QStringLiteral("Брокер шины сообщений не принимает пользователя %1: для него не "
                             "выполнен сценарий учётных записей. Выполните от его имени sudo "
                             "deploy/relayd-accounts и перезапустите брокер: sudo systemctl "
                             "restart mosquitto.")
                      .arg(login);
    QTest::newRow("broker refuses the account") << "wrong password" << refused;
    QTest::newRow("no account file") << "no account file" << refused;
    QTest::newRow("broker not running")
            << "no socket"
            << "Шина сообщений недоступна: брокер (служба mosquitto) не запущен. Запустите "
               "его: sudo systemctl start mosquitto.";
}

// Before, the status bar said nothing, and a page reported a timeout of the services.
void TestAccountNotices::unreachableBusIsExplained()
{
    QFETCH(QString, setup);
    QFETCH(QString, text);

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
    const auto *state = window.findChild<QLabel *>(QStringLiteral("lbBusState"));
    QVERIFY(state);
    QTRY_COMPARE_WITH_TIMEOUT(state->text(), text, BusWaitMs);
    QVERIFY(state->isVisible());

    // The driver tab as it opens: its network settings said only that nothing came from
    // the fiscal core, and its printer settings reported a timeout.
    PromptRecorder &prompts = ventrixtest::prompts();
    prompts.clear();
    window.findChild<DrvNetworkWidget *>(QStringLiteral("tabServiceNetwork"))->reload();
    QCOMPARE(prompts.count(), 2);
    QVERIFY2(prompts.prompts().at(0).text.contains(QLatin1Char('\n') + text + QLatin1Char('\n')),
             qPrintable(prompts.prompts().at(0).text));
    QCOMPARE(prompts.prompts().at(1).text, text);

    // Beside it, why the register's link failed is shown whole, on as many lines as both take.
    window.resize(1280, 720);
    const LinkFailure failure(LinkFailure::UnknownAccount, QStringLiteral("localhost:3333"));
    Q_EMIT ventrixtest::root().commandsController()->linkFailed(failure, {});
    const auto *link = window.findChild<QLabel *>(QStringLiteral("lbLinkFailure"));
    QVERIFY(link);
    QTRY_VERIFY(link->isVisible());
    QCOMPARE(link->text(), LinkFailureText::text(failure));
    QTRY_VERIFY(link->height() >= link->heightForWidth(link->width()));
    QVERIFY(state->isVisible());
    QVERIFY(state->height() >= state->heightForWidth(state->width()));
}

void TestAccountNotices::reasonTellsWhatHelps_data()
{
    using bus::RelaydFailure;
    QTest::addColumn<RelaydFailure>("failure");
    // What the text must advise, and what would not help.
    QTest::addColumn<QString>("advice");
    QTest::addColumn<QString>("notHelping");

    const QString login = QStringLiteral("Выйдите из системы и войдите снова");
    const QString script = QStringLiteral("sudo deploy/relayd-accounts");
    const QString start = QStringLiteral("sudo systemctl start mosquitto");
    QTest::newRow("not in the group yet") << RelaydFailure::NotInGroup << login << script;
    QTest::newRow("not in the group") << RelaydFailure::NoSocketAccess << script << start;
    QTest::newRow("no account") << RelaydFailure::NoAccount << script << login;
    QTest::newRow("login refused") << RelaydFailure::LoginRefused << script << login;
    QTest::newRow("no broker") << RelaydFailure::NoBroker << start << script;
    QTest::newRow("bad address") << RelaydFailure::BadAddress << "RELAYD_ADDRESS" << start;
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

void TestAccountNotices::profileOfAnotherAccountIsNamed_data()
{
    QTest::addColumn<QString>("runAs");
    QTest::addColumn<bool>("told");

    QTest::newRow("its owner") << "owner" << false;
    // Works there with the owner's rights.
    QTest::newRow("root") << "root" << false;
    QTest::newRow("another account") << "other" << true;
    QTest::newRow("no profile yet") << "missing" << false;
}

void TestAccountNotices::profileOfAnotherAccountIsNamed()
{
    QFETCH(QString, runAs);
    QFETCH(bool, told);

    QTemporaryDir profile;
    QVERIFY(profile.isValid());
    const uid_t owner = ::geteuid();
    QString folder = profile.filePath(QStringLiteral("TELVO"));
    QVERIFY(QDir().mkdir(folder));
    uid_t account = owner;
    if (runAs == QLatin1String("root"))
        account = 0;
    else if (runAs == QLatin1String("other"))
        account = owner + 1;
    else if (runAs == QLatin1String("missing"))
        folder = profile.filePath(QStringLiteral("none"));

    const QString notice = ProfileOwnerNotice::text(folder, account);
    if (!told) {
        QVERIFY2(notice.isEmpty(), qPrintable(notice));
        return;
    }
    QCOMPARE(notice,
             QStringLiteral("Папка настроек %1 принадлежит пользователю %2: настройки кассы, "
                            "журнал и переводы в ней доступны только ему. Войдите в систему как "
                            "%2, чтобы работать с кассой.")
                     .arg(folder, loginOf(owner)));
}

VENTRIX_TEST_MAIN(TestAccountNotices)
#include "tst_accountnotices.moc"
