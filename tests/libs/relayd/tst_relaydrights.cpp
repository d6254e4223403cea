// What each account of an installation reaches on the bus, by the access list the accounts
// script writes: the accounts of the programs that serve the register, the profile owner's
// and root's, reach all of it; a further desktop account reaches what its ventrix does, and
// can neither take, read nor cause the loss of a receipt.

#include "deployedbroker.h"
#include "testbusclient.h"

#include "relayd/relaydaddress.h"
#include "relayd/relaydqueryhandler.h"
#include "relayd/relaydtopic.h"
#include "relayd/sharedobjectsstorage.h"
#include "support/baremqttclient.h"
#include "support/busreceiverprocess.h"
#include "support/environmentoverride.h"
#include "support/privateetcprocess.h"
#include "support/recordingreceiver.h"

#include <QtTest>

#include <csignal>
#include <mqtt_protocol.h>
#include <pwd.h>
#include <unistd.h>

using bus::RelaydCommand;

namespace {

constexpr int BusWaitMs = 10000;

// The profile's owner, whose programs serve the register, and a further desktop user.
const QString DesktopUser = QStringLiteral("nobody");
const QString FurtherUser = QStringLiteral("daemon");
const QString PrintService = QStringLiteral("printservice");

RelaydCommand receipt(const QString &sender)
{
    RelaydCommand command;
    command.setName(QStringLiteral("print"));
    command.setSender(sender);
    command.setReciever(PrintService);
    command.setDateTime(QDateTime::currentDateTime());
    command.setIsLogged(false);
    command.genUid();
    return command;
}

// What became of the commands a handler delivered.
struct Deliveries
{
    explicit Deliveries(bus::RelaydQueryHandler &handler)
    {
        QObject::connect(&handler, &bus::RelaydQueryHandler::commandDelivered, &handler,
                         [this](const QString &uid, quint64, bus::RelaydDelivery delivery) {
                             reports[uid] << delivery;
                         });
    }
    QHash<QString, QList<bus::RelaydDelivery>> reports;
};

} // namespace

class TestRelaydRights : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void desktopAccountDoesWhatVentrixDoes();
    void desktopAccountCannotTakeAReceipt();
    void receiptGoesToThePrintServiceNotToAnAccountsSession();
    void onlyTheProgramsAccountsReachAll_data();
    void onlyTheProgramsAccountsReachAll();

private:
    QString accountFile(const QString &account);

    QTemporaryDir m_copies;
    std::unique_ptr<DeployedBroker> m_installed;
    EnvironmentOverride m_environment;
};

void TestRelaydRights::initTestCase()
{
    if (::geteuid() != 0)
        QSKIP("The accounts script gives files to other accounts: this needs root");
    if (!::getpwnam("nobody") || !::getpwnam("daemon"))
        QSKIP("This computer lacks the accounts nobody and daemon");
    if (const QString problem = PrivateEtcProcess::unavailable(); !problem.isEmpty())
        QSKIP(qPrintable(QStringLiteral("The accounts script would change this computer's groups: ")
                         + problem));
    m_installed = std::make_unique<DeployedBroker>(QStringLiteral(KOVAR_DEPLOY_DIR));
    QVERIFY2(m_installed->start(DesktopUser), qPrintable(m_installed->errorString()));
    QVERIFY2(m_installed->runAccountsScript(DesktopUser,
                                            {FurtherUser + QLatin1Char(':') + FurtherUser}),
             qPrintable(m_installed->errorString()));
    QVERIFY2(m_installed->restart(), qPrintable(m_installed->errorString()));
    m_environment.set("RELAYD_ADDRESS", QFile::encodeName(m_installed->address()));
    m_environment.set("ALLUSERSPROFILE", QFile::encodeName(m_installed->profile()));
}

QString TestRelaydRights::accountFile(const QString &account)
{
    const QString config = m_installed->profile() + QStringLiteral("/TELVO/.config/");
    if (account == QLatin1String("kovar"))
        return config + QStringLiteral("relayd.account");
    const QString file
            = account == DesktopUser
                      ? config + QStringLiteral("relayd.%1.account").arg(account)
                      : m_installed->profile()
                                + QStringLiteral("/relayd/relayd.%1.account").arg(account);
    // The programs of this test run as root, who takes no other account's file: the same
    // account in a file of root's.
    const QString copy = m_copies.filePath(account + QStringLiteral(".account"));
    if (!QFile::exists(copy)
        && (!QFile::copy(file, copy)
            || !QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner)))
        qWarning().noquote() << "Cannot copy" << file;
    return copy;
}

// The further desktop user's ventrix asks the fiscal core, takes its answers, and reads and
// writes the fiscal core's settings.
void TestRelaydRights::desktopAccountDoesWhatVentrixDoes()
{
    EnvironmentOverride environment;
    environment.set("RELAYD_ACCOUNT_FILE", QFile::encodeName(accountFile(DesktopUser)));
    TestBusClient core(QStringLiteral("zunder"));
    QVERIFY(core.start());
    QTRY_VERIFY_WITH_TIMEOUT(core.isOpen(), BusWaitMs);

    environment.set("RELAYD_ACCOUNT_FILE", QFile::encodeName(accountFile(FurtherUser)));
    TestBusClient ventrix(QStringLiteral("ventrix"));
    QVERIFY(ventrix.start());
    QTRY_VERIFY_WITH_TIMEOUT(ventrix.isOpen(), BusWaitMs);
    RelaydCommand ping = ventrix.ping(QStringLiteral("zunder"));
    ping.setNeedAnswer(true);
    Q_EMIT ventrix.sendCommand(ping);
    QTRY_VERIFY_WITH_TIMEOUT(bus::SharedObjectsStorage().containsAnswer(ping.uid()), BusWaitMs);

    const bus::RelaydObject settings
            = makeObject(QStringLiteral("settings.zunder"),
                         {{QStringLiteral("hostRs"), QStringLiteral("COM21")}});
    QVERIFY(ventrix.publishNow(settings));
    bus::RelaydObject loaded;
    QVERIFY(core.loadNow(settings.name(), loaded));
    QCOMPARE(loaded, settings);
}

// It cannot read the print service's receipts, confirm one in the print service's name,
// announce itself as the print service, take the print service's session or throw it off
// the bus: every receipt reaches the print service once, and is confirmed only by it.
void TestRelaydRights::desktopAccountCannotTakeAReceipt()
{
    EnvironmentOverride environment;
    environment.set("RELAYD_ACCOUNT_FILE", QFile::encodeName(accountFile(DesktopUser)));
    // A print service that keeps its session when it leaves.
    auto printService = std::make_unique<RecordingReceiver>(
            PrintService, bus::RelaydMsgWorker::PersistentSession);
    QVERIFY(printService->open());
    QTRY_VERIFY_WITH_TIMEOUT(printService->isSubscribed(), BusWaitMs);
    environment.set("RELAYD_ACCOUNT_FILE", QFile::encodeName(accountFile(QStringLiteral("kovar"))));
    bus::RelaydQueryHandler kovar(QStringLiteral("zunder"));
    Deliveries deliveries(kovar);
    QVERIFY(kovar.open());

    BareMqttClient stranger(accountFile(FurtherUser));
    QCOMPARE(stranger.connect(QStringLiteral("stranger"), true), 0);
    QVERIFY(stranger.subscribe(QStringLiteral("relayd/#")));
    QVERIFY(stranger.sync());

    const RelaydCommand first = receipt(QStringLiteral("zunder"));
    QVERIFY(kovar.deliverCommand(first, 1, false));
    QTRY_COMPARE_WITH_TIMEOUT(deliveries.reports.value(first.uid()),
                              QList<bus::RelaydDelivery> {bus::RelaydDelivery::Routed}, BusWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(printService->hasTaken(first.uid()), BusWaitMs);

    // The print service away, the broker keeping its session and the next receipt in it.
    printService.reset();
    const RelaydCommand kept = receipt(QStringLiteral("zunder"));
    QVERIFY(kovar.deliverCommand(kept, 1, true));

    const int notAuthorised = MQTT_RC_NOT_AUTHORIZED;
    // Its confirmation, its presence, and an answer of the fiscal core's to ventrix.
    QCOMPARE(stranger.publish(bus::RelaydTopic::ack(QStringLiteral("zunder"), PrintService),
                              kept.uid().toUtf8()),
             notAuthorised);
    QCOMPARE(stranger.publish(bus::RelaydTopic::presence(PrintService, QStringLiteral("forged")),
                              "online", true),
             notAuthorised);
    QCOMPARE(stranger.publish(bus::RelaydTopic::command(QStringLiteral("ventrix")), "{}"),
             notAuthorised);
    // Only ventrix may it announce.
    QCOMPARE(stranger.publish(bus::RelaydTopic::presence(QStringLiteral("ventrix"),
                                                         QStringLiteral("stranger")),
                              QByteArray(), true),
             0);
    QVERIFY(stranger.sync());
    const QStringList seen = stranger.topicsSeen();
    QCOMPARE(seen.filter(QRegularExpression(QStringLiteral("^relayd/(cmd|ack)/"))), QStringList());
    QVERIFY(!deliveries.reports.value(kept.uid()).contains(bus::RelaydDelivery::Confirmed));

    // Every client id it can learn or guess of the print service: the name the print
    // service's session once had, and the keys of its presence.
    QStringList guesses {PrintService + QStringLiteral(".msg")};
    const QString presence = bus::RelaydTopic::presence(PrintService, QString());
    for (const QString &topic : seen.filter(presence))
        guesses << topic.mid(presence.size())
                << PrintService + QStringLiteral(".msg.") + topic.mid(presence.size());
    guesses.removeDuplicates();
    for (const QString &id : qAsConst(guesses)) {
        QVERIFY2(stranger.connect(id, true) == 0, qPrintable(id));
        QVERIFY2(!stranger.tookASession(), qPrintable(id));
        QVERIFY(stranger.subscribe(bus::RelaydTopic::command(PrintService)));
        QVERIFY(stranger.sync());
    }
    QCOMPARE(stranger.topicsSeen().filter(QRegularExpression(QStringLiteral("^relayd/(cmd|ack)/"))),
             QStringList());

    // Back, as a print service that confirms what it printed.
    environment.set("RELAYD_ACCOUNT_FILE", QFile::encodeName(accountFile(DesktopUser)));
    RecordingReceiver back(PrintService, bus::RelaydMsgWorker::PersistentSession
                                                 | bus::RelaydMsgWorker::ConfirmsCommands);
    QVERIFY(back.open());
    QTRY_VERIFY_WITH_TIMEOUT(back.hasTaken(kept.uid()), BusWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(
            deliveries.reports.value(kept.uid()).contains(bus::RelaydDelivery::Confirmed),
            BusWaitMs);
    QCOMPARE(back.commands.size(), 1);
}

// The services queue passes between root and the profile's owner: the print service of
// either account keeps one session, so that a print service of the account that ran the
// queue before is handed no receipt that the other one took meanwhile. Before, each
// account's print service kept a session of its own for a day, which collected every
// receipt sent meanwhile and handed them to it when it came back.
void TestRelaydRights::receiptGoesToThePrintServiceNotToAnAccountsSession()
{
    EnvironmentOverride environment;
    environment.set("RELAYD_ACCOUNT_FILE", QFile::encodeName(accountFile(QStringLiteral("kovar"))));
    bus::RelaydQueryHandler kovar(QStringLiteral("zunder"));
    Deliveries deliveries(kovar);
    QVERIFY(kovar.open());
    const auto confirmed = [&deliveries](const RelaydCommand &command) {
        return deliveries.reports.value(command.uid()).contains(bus::RelaydDelivery::Confirmed);
    };
    // Print services that crash, and so leave their session to the broker.
    const QStringList options {QStringLiteral("--confirms"), QStringLiteral("--persistent")};
    BusReceiverProcess roots;
    QVERIFY(roots.start(PrintService, options, accountFile(QStringLiteral("kovar"))));
    const RelaydCommand first = receipt(QStringLiteral("zunder"));
    QVERIFY(kovar.deliverCommand(first, 1, true));
    QTRY_VERIFY_WITH_TIMEOUT(confirmed(first), BusWaitMs);
    roots.signal(SIGKILL);

    // The queue is the owner's now.
    BusReceiverProcess owners;
    QVERIFY(owners.start(PrintService, options, accountFile(DesktopUser)));
    const QList<RelaydCommand> meanwhile {receipt(QStringLiteral("zunder")),
                                          receipt(QStringLiteral("zunder"))};
    for (const RelaydCommand &command : meanwhile) {
        QVERIFY(kovar.deliverCommand(command, 1, true));
        QTRY_VERIFY_WITH_TIMEOUT(confirmed(command), BusWaitMs);
        QVERIFY(owners.hasTaken(command.uid()));
    }
    owners.signal(SIGKILL);

    // Root's again: it finds nothing that the owner's took.
    BusReceiverProcess back;
    QVERIFY(back.start(PrintService, options, accountFile(QStringLiteral("kovar"))));
    // Sat out on purpose: what a session keeps comes at once.
    QTest::qWait(1000);
    QVERIFY2(!back.hasTakenAny(), back.output().constData());
}

void TestRelaydRights::onlyTheProgramsAccountsReachAll_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<bool>("reachesAll");

    // layout: where the further desktop account's file lies when the script runs again:
    // where the script puts it, in the profile's .config as an earlier version of the
    // script put every account's file, or there and also in .config, put there by the
    // profile's owner.
    QTest::newRow("root's programs") << "kovar"
                                     << "as given" << true;
    QTest::newRow("the profile owner's programs") << DesktopUser << "as given" << true;
    QTest::newRow("a further desktop account") << FurtherUser << "as given" << false;
    QTest::newRow("a further desktop account after an upgrade")
            << FurtherUser << "earlier version's" << false;
    QTest::newRow("a further desktop account with a file planted by the profile's owner")
            << FurtherUser << "planted" << false;
}

// Whether an account reaches all of the bus, confirmations of commands included, is judged
// by whose account it is: the profile's owner may put any file into her .config, and an
// earlier version of the accounts script put every account's file there.
void TestRelaydRights::onlyTheProgramsAccountsReachAll()
{
    QFETCH(QString, account);
    QFETCH(QString, layout);
    QFETCH(bool, reachesAll);

    DeployedBroker installed(QStringLiteral(KOVAR_DEPLOY_DIR));
    QVERIFY2(installed.start(DesktopUser), qPrintable(installed.errorString()));
    QVERIFY2(installed.runAccountsScript(DesktopUser,
                                         {FurtherUser + QLatin1Char(':') + FurtherUser}),
             qPrintable(installed.errorString()));
    const QString config = installed.profile() + QStringLiteral("/TELVO/.config/");
    const QString busFolder = installed.profile() + QStringLiteral("/relayd/");
    const QString further = QStringLiteral("relayd.%1.account").arg(FurtherUser);
    QString file = config
                   + (account == QLatin1String("kovar")
                              ? QStringLiteral("relayd.account")
                              : QStringLiteral("relayd.%1.account").arg(account));
    if (account == FurtherUser)
        file = busFolder + further;
    if (layout == QLatin1String("earlier version's")) {
        QVERIFY(QFile::rename(file, config + further));
        QVERIFY(QDir(busFolder).removeRecursively());
        file = config + further;
    } else if (layout == QLatin1String("planted")) {
        const passwd *owner = ::getpwnam(DesktopUser.toLocal8Bit().constData());
        QVERIFY(owner);
        QFile planted(config + further);
        QVERIFY(planted.open(QIODevice::WriteOnly));
        QVERIFY(planted.write("user=" + FurtherUser.toUtf8() + "\npassword=planted\n") > 0);
        QVERIFY(::fchown(planted.handle(), owner->pw_uid, owner->pw_gid) == 0);
    }
    // Run again, as the administrator does after an upgrade.
    QVERIFY2(installed.runAccountsScript(DesktopUser, {}), qPrintable(installed.errorString()));
    QVERIFY2(installed.restart(), qPrintable(installed.errorString()));

    EnvironmentOverride environment;
    environment.set("RELAYD_ADDRESS", QFile::encodeName(installed.address()));
    BareMqttClient client(file);
    QCOMPARE(client.connect(QStringLiteral("rights"), true), 0);
    // Taken, with nobody to take it, or refused.
    const int answer = client.publish(
            bus::RelaydTopic::ack(QStringLiteral("zunder"), QStringLiteral("printservice")), "uid");
    QVERIFY2(answer >= 0, "the broker did not answer");
    QCOMPARE(answer != MQTT_RC_NOT_AUTHORIZED, reachesAll);
}

QTEST_GUILESS_MAIN(TestRelaydRights)
#include "tst_relaydrights.moc"
