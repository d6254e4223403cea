// The emulated register as its clients see it: the workers controller runs the task
// worker and both host workers, wired to the bus controller as the service's root wires
// them; the configurator's command controller talks to the register over TCP, a
// point-of-sale client over a serial line (a pseudo-terminal pair made by socat), and an
// observer on a private bus sees what the service publishes.

#include "emulationfixture.h"
#include "scriptedbusclient.h"
#include "taskbufferclient.h"

#include "frtasks/fscdevicestate.h"
#include "kovarbuscontroller.h"
#include "kovarcoreworkerscontroller.h"
#include "kovartimings.h"
#include "kovarvornvalueformatterimpl.h"

#include "protocol/frcommandscontroller.h"
#include "protocol/frstate.h"
#include "protocol/protocoltimings.h"
#include "settings/frportsettings.h"

#include "qtkit/bcd.h"
#include "relayd/relaydobject.h"
#include "slipprint/printservicesettings.h"
#include "support/mosquittobroker.h"
#include "taxpapers/regdata.h"
#include "vorncore/frtypeandmodes.h"
#include "vorncore/vornvalueformatter.h"
#include "vorncore/zundersettingstable.h"
#include "zunderclient/cashier.h"
#include "zunderclient/zunderbus.h"

#include <QDir>
#include <QProcess>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCodec>

#include <algorithm>
#include <memory>

namespace {

// The number form of the "58" that Configurator stores; the register must accept it as a cashier's
// password on the serial line as well as over TCP.
constexpr quint32 DEFAULT_PASSWORD = 58;
// Polls this far apart never come during a test.
constexpr int HELD_BACK_MS = 3600 * 1000;

// With no port given, QTcpServer takes a free one from the system. The probe closes when it goes
// out of scope, which leaves the number for the register to listen on. A failed listen gives 0,
// and initTestCase stops on that.
quint16 freePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost) ? probe.serverPort() : 0;
}

QByteArray cp866(const QString &text)
{
    return QTextCodec::codecForName("CP866")->fromUnicode(text);
}

// The observer's list keeps what was published earlier, so a test takes this count first and later
// waits for it to grow.
int countObjects(const QList<bus::RelaydObject> &objects, const QString &name)
{
    return int(std::count_if(
            objects.cbegin(), objects.cend(),
            [&name](const bus::RelaydObject &object) { return object.name() == name; }));
}

int bcdField(const QByteArray &record, int offset)
{
    // Held unsigned, since a byte from 0x80 up would be negative as a signed char and spoil the
    // shift. 0x25 gives 2 * 10 + 5 = 25.
    const uchar b = uchar(record.at(offset));
    return (b >> 4) * 10 + (b & 0x0F);
}

// The configurator's command controller with its answers collected by task id.
class Configurator
{
public:
    struct Answer
    {
        bool received = false;
        bool error = false;
        QByteArray bytes;
    };

    explicit Configurator(quint16 port)
        : m_answers(&m_controller, &FrCommandsController::assyncAnswer)
        , m_errors(&m_controller, &FrCommandsController::assyncError)
        , passwordErrors(&m_controller, &FrCommandsController::connectionPasswordError)
    {
        FrPortSettings().setTcpPort(port);
        // Put back for every test, because the settings outlive this object and a test may have
        // left 4711 or 2468 in them.
        FrPortSettings().setConnPassword(QStringLiteral("58"));
        // The controller takes the waits when it starts.
        ProtocolTimings timings;
        timings.addAnswerTimeoutMs = 300;
        timings.resultRequestIntervalMs = 300;
        ProtocolTimings::setCurrent(timings);
    }

    ~Configurator() { m_controller.stop(); }

    // Joins the register and empties its task buffer before a test sends anything. Both spies
    // exist before the call that leads to their signal, and QSignalSpy::wait counts only what
    // arrives during the wait. A first connectState that carries false is a failure too.
    bool connect()
    {
        QSignalSpy link(&m_controller, &FrCommandsController::connectState);
        QSignalSpy cleared(&m_controller, &FrCommandsController::clearBufferComplete);
        if (!m_controller.start() || !link.wait(10000) || !link.first().first().toBool())
            return false;
        m_controller.sendClearBufferCommand();
        return cleared.wait(10000);
    }

    FrCommandsController *operator->() { return &m_controller; }

    // Looks through the recorded signals before it waits, so an answer that came before this call
    // is found as well. The first record with the task id wins, therefore an id must not come
    // round again within one Configurator. After ten seconds without a match the answer stays as
    // default-built, with received false.
    Answer answerOf(quint8 tid)
    {
        Answer answer;
        const auto find = [&](const QSignalSpy &spy, bool error) {
            for (const QList<QVariant> &arguments : spy) {
                if (arguments.at(0).value<quint8>() == tid) {
                    answer = {true, error, arguments.at(1).toByteArray()};
                    return true;
                }
            }
            return false;
        };
        if (!QTest::qWaitFor([&] { return find(m_answers, false) || find(m_errors, true); }, 10000))
            qWarning() << "No answer for task" << tid;
        return answer;
    }

    // The result code of an answer that begins "U".
    int code(quint8 tid)
    {
        const Answer answer = answerOf(tid);
        // A refusal arrives through assyncError and is read here as well: 'U', 0x8C gives 140, the
        // cast keeping it positive. A timeout, a one-byte answer or one with another first letter
        // gives -1, which no expected code equals.
        return answer.bytes.size() >= 2 && answer.bytes.at(0) == 'U' ? quint8(answer.bytes.at(1))
                                                                     : -1;
    }

private:
    // Declared before the spies, because members are built in this order and the spies connect to
    // a finished controller; they are also gone before it is destroyed.
    FrCommandsController m_controller;
    QSignalSpy m_answers;
    QSignalSpy m_errors;

public:
    QSignalSpy passwordErrors;
};

} // namespace

// The broker, the socat pair, the bus controller and the workers are started once and shared by
// the tests, while the configurator is new for each. What a test writes into the register's tables
// therefore stays for the tests after it, such as the second cashier from
// tableCellsInProgrammingMode.
class TestRegisterLinks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void modesWithCashierPasswords();
    void stateRecord();
    void registers();
    void tableCellsInProgrammingMode();
    void serialLineServesTheSame();
    void tasksRunWithoutThePoll();

private:
    // The cashiers as the service last published them, by name.
    QStringList publishedCashiers() const;

    // Holds the tables and both socat links. Being the first member it is destroyed last, after
    // everything that works in the directory.
    QTemporaryDir m_dir;
    QProcess m_socat;
    quint16 m_port = 0;
    MosquittoBroker m_broker;
    std::unique_ptr<ScriptedBusClient> m_observer;
    std::unique_ptr<KovarBusController> m_bus;
    std::unique_ptr<KovarCoreWorkersController> m_controller;
    std::unique_ptr<Configurator> m_configurator;
};

void TestRegisterLinks::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString tables = m_dir.filePath(QStringLiteral("tables"));
    QVERIFY(QDir().mkpath(tables));
    core::ZunderSettingsTable::setTablesPath(tables);
    m_port = freePort();
    QVERIFY(m_port != 0);
    core::FrTypeAndModes table2;
    // Saved before the workers start, as they must listen on this port. The 7 comes back as the
    // second byte of the state record.
    QVERIFY(table2.setValue(1, core::FrTypeAndModes::TcpPort, m_port));
    QVERIFY(table2.setValue(1, core::FrTypeAndModes::CashboxNumber, 7));
    QVERIFY(table2.save());

    // The serial host port is the first end of a pseudo-terminal pair.
    const QString hostEnd = m_dir.filePath(QStringLiteral("host"));
    const QString clientEnd = m_dir.filePath(QStringLiteral("client"));
    // Raw mode without echo passes binary bytes unchanged and keeps a client from reading back its
    // own request.
    m_socat.start(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,link=") + hostEnd,
                                            QStringLiteral("pty,raw,echo=0,link=") + clientEnd});
    QVERIFY2(m_socat.waitForStarted(), qPrintable(m_socat.errorString()));
    // A started process has not yet made its links, so wait for both before the host path is used.
    QTRY_VERIFY(QFile::exists(hostEnd) && QFile::exists(clientEnd));

    // The configurator has put the serial port into the bus settings.
    QVERIFY2(m_broker.start(), qPrintable(m_broker.errorString()));
    m_observer = std::make_unique<ScriptedBusClient>(
            QStringLiteral("observer"), ScriptedBusClient::Script(),
            QStringList {QString::fromLatin1(core::Cashier::CASHIERS_OBJECT_NAME),
                         frprint::PrintServiceSettings::SETTINGS_OBJECT_NAME});
    QVERIFY(m_observer->start());
    QTRY_VERIFY_WITH_TIMEOUT(m_observer->isOpen(), 10000);
    bus::RelaydObject settings;
    settings.setName(QString::fromLatin1(core::zunderbus::SETTINGS_OBJECT_NAME));
    settings.setContent({{QStringLiteral("hostRs"), hostEnd}});
    // The bus controller is created only after this object is published and still has to find the
    // host port in it, hence stored and permanent.
    settings.setPublisher(QStringLiteral("observer"));
    settings.setStored(true);
    settings.setPermanent(true);
    settings.setDateTime(QDateTime::currentDateTime());
    settings.genUid();
    Q_EMIT m_observer->publish(settings);

    core::VornValueFormatter::setImpl(QSharedPointer<KovarVornValueFormatterImpl>::create());
    FscDeviceState::setCurrent(FscDeviceState());

    // As the service starts: the bus first, the workers once the settings are loaded.
    m_bus = std::make_unique<KovarBusController>();
    QSignalSpy loaded(m_bus.get(), &KovarBusController::settingsLoaded);
    QVERIFY(m_bus->start());
    QVERIFY(loaded.wait(10000));
    m_controller = std::make_unique<KovarCoreWorkersController>();
    KovarBusController *bus = m_bus.get();
    connect(m_controller.get(), &KovarCoreWorkersController::checkPrinterSettings, bus,
            &KovarBusController::checkPrinterSettings);
    connect(m_controller.get(), &KovarCoreWorkersController::sendDoc, bus,
            &KovarBusController::print);
    connect(m_controller.get(), &KovarCoreWorkersController::testPrinter, bus,
            &KovarBusController::testPrinter);
    connect(m_controller.get(), &KovarCoreWorkersController::cashiersChanged, bus,
            &KovarBusController::cashiersChanged);
    connect(m_controller.get(), &KovarCoreWorkersController::publisObject, bus,
            &bus::RelaydController::publish);
    connect(m_controller.get(), &KovarCoreWorkersController::sendBusCommand, bus,
            &bus::RelaydController::sendCommand);
    // Started after the connections are made, so that nothing the workers emit on starting is
    // lost.
    QVERIFY(m_controller->start());
}

QStringList TestRegisterLinks::publishedCashiers() const
{
    QStringList names;
    for (const bus::RelaydObject &object : m_observer->objects) {
        if (object.name() != QLatin1String(core::Cashier::CASHIERS_OBJECT_NAME))
            continue;
        // A later publication replaces an earlier one. After {Кассир} and then {Кассир, Петрова}
        // the two names of the second are returned, and with nothing published the list is empty.
        names.clear();
        for (const QVariant &cashier : object.content().value(QStringLiteral("cashiers")).toList())
            names << cashier.toMap().value(QStringLiteral("name")).toString();
    }
    return names;
}

void TestRegisterLinks::cleanupTestCase()
{
    // The workers go before the bus controller their signals lead to, and socat goes last because
    // the service's serial port is one of its ends.
    m_controller.reset();
    m_bus.reset();
    m_observer.reset();
    m_socat.terminate();
    m_socat.waitForFinished();
}

void TestRegisterLinks::init()
{
    m_configurator = std::make_unique<Configurator>(m_port);
    QVERIFY(m_configurator->connect());
}

void TestRegisterLinks::cleanup()
{
    // Every test starts in the select mode.
    if (FscDeviceState::snapshot().mode() != 0)
        m_configurator->code((*m_configurator)->sendModeExitCommand());
    m_configurator.reset();
    // Undoes the hour-long polls of tasksRunWithoutThePoll for the tests that follow.
    KovarTimings::setCurrent(KovarTimings());
    QCOMPARE(FscDeviceState::snapshot().mode(), 0);
}

void TestRegisterLinks::modesWithCashierPasswords()
{
    Configurator &configurator = *m_configurator;
    QCOMPARE(configurator.code(configurator->sendSetModeCommand(1)), 0);
    QCOMPARE(FscDeviceState::snapshot().state(), quint8(0x10));
    // One mode cannot be changed straight for another: from mode 1 the register refuses mode 3
    // with 0x1E, and after an exit it takes the same command.
    QCOMPARE(configurator.code(configurator->sendSetModeCommand(3)), 0x1E);
    QCOMPARE(configurator.code(configurator->sendModeExitCommand()), 0);
    QCOMPARE(configurator.code(configurator->sendSetModeCommand(3)), 0);
    QCOMPARE(configurator.code(configurator->sendSetModeCommand(9)), 0x1E);
    QCOMPARE(configurator.code(configurator->sendModeExitCommand()), 0);
    QCOMPARE(FscDeviceState::snapshot().state(), quint8(0x00));

    FrPortSettings().setConnPassword(QStringLiteral("4711"));
    // No cashier has the password 4711. The new setting counts from the next command on, without a
    // reconnect; the refusal 0x8C comes as an error, raises the password signal once and leaves
    // the mode alone.
    const Configurator::Answer wrong = configurator.answerOf(configurator->sendSetModeCommand(1));
    QVERIFY(wrong.error);
    QCOMPARE(wrong.bytes, bytes({'U', 0x8C, 0x00}));
    QCOMPARE(configurator.passwordErrors.size(), 1);
    QCOMPARE(FscDeviceState::snapshot().state(), quint8(0x00));
}

void TestRegisterLinks::stateRecord()
{
    fiscal::RegData regData;
    regData.setCashBoxSerial(QStringLiteral("00106700123456"));
    QVariantMap full = regData.toBeutyMap();
    full.insert(QStringLiteral("lastCheckNumber"), 41);
    full.insert(QStringLiteral("cycleNumber"), 12);
    EmulationFixture::setFullState(full);

    Configurator &configurator = *m_configurator;
    QCOMPARE(configurator.code(configurator->sendSetModeCommand(2)), 0);
    const QDateTime before = QDateTime::currentDateTime();
    const Configurator::Answer answer
            = configurator.answerOf(configurator->sendGetFrStateCommand(false));
    const QDateTime after = QDateTime::currentDateTime();
    QVERIFY(answer.received && !answer.error);
    QVERIFY(answer.bytes.startsWith('D'));
    const QByteArray record = answer.bytes.mid(1);

    QCOMPARE(record.size(), 29);
    QCOMPARE(record.mid(0, 1), bytes({0x01}));
    QCOMPARE(record.mid(1, 1), bytes({7}));
    const QDateTime stated(
            QDate(2000 + bcdField(record, 2), bcdField(record, 3), bcdField(record, 4)),
            QTime(bcdField(record, 5), bcdField(record, 6), bcdField(record, 7)));
    // The record holds whole seconds, so the lower bound loses its milliseconds: a request at
    // 12:00:05.700 may rightly be stated as 12:00:05.
    QVERIFY(stated >= before.addMSecs(-before.time().msec()) && stated <= after);
    // Bits 0, 1 and 6 are set: 0x01 + 0x02 + 0x40 = 0x43. FrState is asked for the same three
    // below.
    QCOMPARE(record.mid(8, 1), bytes({0x43}));
    // 106700123456 loses its last two digits and then its leading ones.
    QCOMPARE(record.mid(9, 4), bytes({0x67, 0x00, 0x12, 0x34}));
    QCOMPARE(record.mid(13, 1), bytes({200}));
    QCOMPARE(record.mid(14, 2), QByteArray("01"));
    // Here mode 2 stands in the low half of the byte, whereas FscDeviceState::state() gives 0x10
    // for mode 1.
    QCOMPARE(record.mid(16, 1), bytes({0x02}));
    // The number of the next check in BCD: the last was 41, so 42 is written as 0x00, 0x42.
    QCOMPARE(record.mid(17, 2), bytes({0x00, 0x42}));
    // The last closed shift in BCD. Shift 12 has no closing time in the full state, so it counts
    // as open and 11 is given.
    QCOMPARE(record.mid(19, 2), bytes({0x00, 0x11}));
    QCOMPARE(record.mid(21), bytes({0, 0, 0, 0, 0, 0, 0x02, 0x01}));

    // What the configurator makes of it.
    const FrState state(answer.bytes);
    QCOMPARE(state.cashier(), 1);
    QCOMPARE(state.dateTime(), stated);
    QCOMPARE(state.serialNumber(), 67001234);
    QCOMPARE(state.mode(), quint8(2));
    QVERIFY(state.flagBit0() && state.flagBit1() && state.flagBit6());
}

void TestRegisterLinks::registers()
{
    Configurator &configurator = *m_configurator;
    // After 'U' and the zero result come five BCD bytes, 00 00 00 40 96, for the value 4096.
    QCOMPARE(configurator.answerOf(configurator->sendRegisterReadCommand(25).tid()).bytes,
             bytes({'U', 0, 0, 0, 0, 0x40, 0x96}));
    // Two values of two BCD bytes each, 0048 and 0625.
    QCOMPARE(configurator.answerOf(configurator->sendRegisterReadCommand(24).tid()).bytes,
             bytes({'U', 0, 0x00, 0x48, 0x06, 0x25}));
    const Configurator::Answer missing
            = configurator.answerOf(configurator->sendRegisterReadCommand(50).tid());
    QVERIFY(missing.error);
    QCOMPARE(missing.bytes, bytes({'U', 0x6C, 0x00}));
}

void TestRegisterLinks::tableCellsInProgrammingMode()
{
    Configurator &configurator = *m_configurator;
    // Published when the service joined the bus.
    QTRY_COMPARE(publishedCashiers(), QStringList {QStringLiteral("Кассир")});
    const int printServiceSettings = countObjects(
            m_observer->objects, frprint::PrintServiceSettings::SETTINGS_OBJECT_NAME);
    QCOMPARE(configurator.code(configurator->sendFrReadTableCell(3, 1, 2)), 0x66);

    QCOMPARE(configurator.code(configurator->sendSetModeCommand(4)), 0);
    // The length is given because the literal holds a zero byte, at which a plain conversion would
    // stop.
    QCOMPARE(configurator.answerOf(configurator->sendFrReadTableCell(3, 1, 2)).bytes,
             QByteArray("U\0", 2) + cp866(QStringLiteral("Кассир")));
    QCOMPARE(configurator.code(configurator->sendFrReadTableCell(5, 1, 1)), 0x91);
    QCOMPARE(configurator.code(
                     configurator->sendFrSaveTableCell(3, 2, 1, qtkit::BCD::int2bcd(2468, 8))),
             0);
    QCOMPARE(configurator.code(
                     configurator->sendFrSaveTableCell(3, 2, 2, cp866(QStringLiteral("Петрова")))),
             0);
    // Saving the cells has not published the new cashier; that waits for the exit from the mode.
    QVERIFY(publishedCashiers().size() == 1);
    QCOMPARE(configurator.code(configurator->sendModeExitCommand()), 0);

    // Leaving the mode publishes the changed cashiers and brings the print service's
    // settings in line with the devices table.
    QTRY_COMPARE(publishedCashiers(),
                 (QStringList {QStringLiteral("Кассир"), QStringLiteral("Петрова")}));
    QTRY_VERIFY(
            countObjects(m_observer->objects, frprint::PrintServiceSettings::SETTINGS_OBJECT_NAME)
            > printServiceSettings);

    // The new cashier's password opens a mode at once.
    FrPortSettings().setConnPassword(QStringLiteral("2468"));
    QCOMPARE(configurator.code(configurator->sendSetModeCommand(1)), 0);
    const QByteArray state
            = configurator.answerOf(configurator->sendGetFrStateCommand(false)).bytes;
    QCOMPARE(FrState(state).cashier(), 2);
}

void TestRegisterLinks::serialLineServesTheSame()
{
    QSerialPort port(m_dir.filePath(QStringLiteral("client")));
    QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));
    TaskBufferClient client(&port);

    QCOMPARE(client.enterMode(4, DEFAULT_PASSWORD), 0);
    QCOMPARE(client.call(0x91, bytes({25})).answer, bytes({'U', 0, 0, 0, 0, 0x40, 0x96}));
    const QByteArray record = client.state();
    QCOMPARE(record.size(), 29);
    QCOMPARE(record.mid(16, 1), bytes({0x04}));
    // The password 1 is wrong here as well, but the current mode is tested first. Once mode 4 is
    // left, the same call gives 0x8C.
    QCOMPARE(client.enterMode(1, 1), 0x1E);
    QCOMPARE(client.exitMode(), 0);
    QCOMPARE(client.enterMode(1, 1), 0x8C);
}

void TestRegisterLinks::tasksRunWithoutThePoll()
{
    // The worker's next poll is an hour away once it has run one task more: from then on
    // each task runs because its host worker woke the worker.
    KovarTimings heldBack;
    heldBack.busyPollMs = HELD_BACK_MS;
    heldBack.idlePollMs = HELD_BACK_MS;
    KovarTimings::setCurrent(heldBack);
    Configurator &configurator = *m_configurator;
    // Should a host worker fail to wake the task worker, an answer would stay out past the ten
    // seconds and code() would return -1.
    QCOMPARE(configurator.code(configurator->sendSetModeCommand(2)), 0);
    QCOMPARE(configurator.code(configurator->sendModeExitCommand()), 0);
    QCOMPARE(configurator.code(configurator->sendSetModeCommand(2)), 0);
    QCOMPARE(
            FrState(configurator.answerOf(configurator->sendGetFrStateCommand(false)).bytes).mode(),
            quint8(2));
    QCOMPARE(configurator.code(configurator->sendModeExitCommand()), 0);

    QSerialPort port(m_dir.filePath(QStringLiteral("client")));
    QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));
    TaskBufferClient client(&port);
    QCOMPARE(client.enterMode(4, DEFAULT_PASSWORD), 0);
    QCOMPARE(client.exitMode(), 0);
}

// Runs on a QCoreApplication, so no display is needed. The moc file is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestRegisterLinks)
#include "tst_registerlinks.moc"
