// The emulated register as its clients see it: the workers controller runs the task
// worker and both host workers, and a client talks to it over TCP and over a serial line
// (a pseudo-terminal pair made by socat).

#include "taskbufferclient.h"

#include "frtasks/fscdevicestate.h"
#include "frtasks/fscfullstate.h"
#include "kovarcoreworkerscontroller.h"
#include "kovarvornvalueformatterimpl.h"

#include "qtkit/bcd.h"
#include "relayd/relaydobject.h"
#include "relayd/sharedobjectsstorage.h"
#include "taxpapers/regdata.h"
#include "vorncore/frtypeandmodes.h"
#include "vorncore/vornvalueformatter.h"
#include "vorncore/zundersettingstable.h"

#include <QDir>
#include <QProcess>
#include <QSerialPort>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCodec>

#include <memory>

namespace {

constexpr quint32 DEFAULT_PASSWORD = 58;

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray result;
    for (int value : values)
        result.append(char(value));
    return result;
}

quint16 freePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost) ? probe.serverPort() : 0;
}

QByteArray tableCell(quint8 table, quint16 row, quint8 field, const QByteArray &value = {})
{
    QByteArray parameters;
    parameters.append(char(table)).append(char(row >> 8)).append(char(row & 0xFF));
    parameters.append(char(field)).append(value);
    return parameters;
}

QByteArray cp866(const QString &text)
{
    return QTextCodec::codecForName("CP866")->fromUnicode(text);
}

int bcdField(const QByteArray &record, int offset)
{
    const uchar b = uchar(record.at(offset));
    return (b >> 4) * 10 + (b & 0x0F);
}

} // namespace

class TestRegisterLinks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void modesWithCashierPasswords();
    void stateRecord();
    void registers();
    void tableCellsInProgrammingMode();
    void serialLineServesTheSame();

private:
    std::unique_ptr<TaskBufferClient> connectTcp();

    QTemporaryDir m_dir;
    QProcess m_socat;
    quint16 m_port = 0;
    std::unique_ptr<KovarCoreWorkersController> m_controller;
    std::unique_ptr<QTcpSocket> m_socket;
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
    QVERIFY(table2.setValue(1, core::FrTypeAndModes::TcpPort, m_port));
    QVERIFY(table2.setValue(1, core::FrTypeAndModes::CashboxNumber, 7));
    QVERIFY(table2.save());

    // The serial host port is the first end of a pseudo-terminal pair.
    const QString hostEnd = m_dir.filePath(QStringLiteral("host"));
    const QString clientEnd = m_dir.filePath(QStringLiteral("client"));
    m_socat.start(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,link=") + hostEnd,
                                            QStringLiteral("pty,raw,echo=0,link=") + clientEnd});
    QVERIFY2(m_socat.waitForStarted(), qPrintable(m_socat.errorString()));
    QTRY_VERIFY(QFile::exists(hostEnd) && QFile::exists(clientEnd));
    bus::RelaydObject settings;
    settings.setName(QStringLiteral("settings.zunder"));
    settings.setContent({{QStringLiteral("hostRs"), hostEnd}});
    settings.setDateTime(QDateTime::currentDateTime());
    settings.genUid();
    bus::SharedObjectsStorage().store(settings);

    core::VornValueFormatter::setImpl(QSharedPointer<KovarVornValueFormatterImpl>::create());
    FscDeviceState::setCurrent(FscDeviceState());

    m_controller = std::make_unique<KovarCoreWorkersController>();
    QVERIFY(m_controller->start());
}

void TestRegisterLinks::cleanupTestCase()
{
    m_socket.reset();
    m_controller.reset();
    m_socat.terminate();
    m_socat.waitForFinished();
}

void TestRegisterLinks::cleanup()
{
    // Every test starts in the select mode.
    if (FscDeviceState::snapshot().mode() != 0) {
        if (!m_socket)
            connectTcp();
        TaskBufferClient(m_socket.get()).exitMode();
    }
    QCOMPARE(FscDeviceState::snapshot().mode(), 0);
}

std::unique_ptr<TaskBufferClient> TestRegisterLinks::connectTcp()
{
    // The host worker listens once its thread runs.
    for (int attempt = 0; attempt < 100; ++attempt) {
        m_socket = std::make_unique<QTcpSocket>();
        m_socket->connectToHost(QHostAddress::LocalHost, m_port);
        if (m_socket->waitForConnected(1000))
            return std::make_unique<TaskBufferClient>(m_socket.get());
        QTest::qWait(50);
    }
    return nullptr;
}

void TestRegisterLinks::modesWithCashierPasswords()
{
    const auto client = connectTcp();
    QVERIFY(client);

    const TaskBufferClient::Result wrong
            = client->call(0x56, QByteArray(1, '\x01') + qtkit::BCD::int2bcd(4711, 8));
    QVERIFY(wrong.error);
    QCOMPARE(wrong.answer, bytes({'U', 0x8C, 0x00}));

    QCOMPARE(client->enterMode(1, DEFAULT_PASSWORD), 0);
    QCOMPARE(FscDeviceState::snapshot().state(), quint8(0x10));
    QCOMPARE(client->enterMode(3, DEFAULT_PASSWORD), 0x1E);
    QCOMPARE(client->exitMode(), 0);
    QCOMPARE(client->enterMode(3, DEFAULT_PASSWORD), 0);
    QCOMPARE(client->enterMode(9, DEFAULT_PASSWORD), 0x1E);
    QCOMPARE(client->exitMode(), 0);
    QCOMPARE(FscDeviceState::snapshot().state(), quint8(0x00));
}

void TestRegisterLinks::stateRecord()
{
    fiscal::RegData regData;
    regData.setCashBoxSerial(QStringLiteral("00106700123456"));
    QVariantMap full = regData.toBeutyMap();
    full.insert(QStringLiteral("lastCheckNumber"), 41);
    full.insert(QStringLiteral("cycleNumber"), 12);
    FscFullState fullState;
    fullState.setMap(full, false);
    FscDeviceState::snapshot().setFullState(fullState);

    const auto client = connectTcp();
    QVERIFY(client);
    QCOMPARE(client->enterMode(2, DEFAULT_PASSWORD), 0);
    const QDateTime before = QDateTime::currentDateTime();
    const QByteArray record = client->state();
    const QDateTime after = QDateTime::currentDateTime();

    QCOMPARE(record.size(), 29);
    QCOMPARE(record.mid(0, 1), bytes({0x01}));
    QCOMPARE(record.mid(1, 1), bytes({7}));
    const QDateTime stated(
            QDate(2000 + bcdField(record, 2), bcdField(record, 3), bcdField(record, 4)),
            QTime(bcdField(record, 5), bcdField(record, 6), bcdField(record, 7)));
    QVERIFY(stated >= before.addMSecs(-before.time().msec()) && stated <= after);
    QCOMPARE(record.mid(8, 1), bytes({0x43}));
    // 106700123456 loses its last two digits and then its leading ones.
    QCOMPARE(record.mid(9, 4), bytes({0x67, 0x00, 0x12, 0x34}));
    QCOMPARE(record.mid(13, 1), bytes({200}));
    QCOMPARE(record.mid(14, 2), QByteArray("01"));
    QCOMPARE(record.mid(16, 1), bytes({0x02}));
    QCOMPARE(record.mid(17, 2), bytes({0x00, 0x42}));
    QCOMPARE(record.mid(19, 2), bytes({0x00, 0x11}));
    QCOMPARE(record.mid(21), bytes({0, 0, 0, 0, 0, 0, 0x02, 0x01}));
}

void TestRegisterLinks::registers()
{
    const auto client = connectTcp();
    QVERIFY(client);
    QCOMPARE(client->call(0x91, bytes({25, 0, 0})).answer, bytes({'U', 0, 0, 0, 0, 0x40, 0x96}));
    QCOMPARE(client->call(0x91, bytes({24})).answer, bytes({'U', 0, 0x00, 0x48, 0x06, 0x25}));
    const TaskBufferClient::Result missing = client->call(0x91, bytes({50}));
    QVERIFY(missing.error);
    QCOMPARE(missing.code(), 0x6C);
}

void TestRegisterLinks::tableCellsInProgrammingMode()
{
    const auto client = connectTcp();
    QVERIFY(client);
    QCOMPARE(client->call(0x46, tableCell(3, 1, 2)).code(), 0x66);

    QCOMPARE(client->enterMode(4, DEFAULT_PASSWORD), 0);
    QCOMPARE(client->call(0x46, tableCell(3, 1, 2)).answer,
             QByteArray("U\0", 2) + cp866(QStringLiteral("Кассир")));
    QCOMPARE(client->call(0x46, tableCell(5, 1, 1)).code(), 0x91);
    QCOMPARE(client->call(0x50, tableCell(3, 2, 1, qtkit::BCD::int2bcd(2468, 8))).code(), 0);
    QCOMPARE(client->call(0x50, tableCell(3, 2, 2, cp866(QStringLiteral("Петрова")))).code(), 0);
    QCOMPARE(client->exitMode(), 0);

    // The new cashier's password opens a mode at once.
    QCOMPARE(client->enterMode(1, 2468), 0);
    QCOMPARE(client->state().mid(0, 1), bytes({0x02}));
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
    QCOMPARE(client.enterMode(1, 1), 0x1E);
    QCOMPARE(client.exitMode(), 0);
    QCOMPARE(client.enterMode(1, 1), 0x8C);
}

QTEST_GUILESS_MAIN(TestRegisterLinks)
#include "tst_registerlinks.moc"
