// The configurator's bus client on a private broker: what it loads at start, and the
// fiscal-core API objects it makes for the pages.

#include "support/busobjects.h"
#include "support/environmentoverride.h"
#include "support/fakezunder.h"
#include "support/mosquittobroker.h"
#include "support/zunderwaits.h"

#include "bus/cashboxbuscontroller.h"

#include "relayd/relaydconnection.h"
#include "relayd/sharedobjectsstorage.h"
#include "taxpapers/fsstatus.h"
#include "taxpapers/regdata.h"
#include "zunderclient/cashier.h"
#include "zunderclient/zunderexternalapi.h"

#include <QTcpServer>
#include <QtTest>

namespace {

bus::RelaydObject object(const QString &name, const QVariantMap &content)
{
    bus::RelaydObject obj;
    obj.setName(name);
    obj.setContent(content);
    obj.setPublisher(QStringLiteral("zunder"));
    obj.setDateTime(QDateTime::currentDateTime());
    obj.setStored(true);
    obj.genUid();
    return obj;
}

QString cashiersName()
{
    return QString::fromLatin1(core::Cashier::CASHIERS_OBJECT_NAME);
}

// While it exists, bus clients made meanwhile look for the broker on a port on which
// nobody listens.
class ClosedBusPort
{
public:
    ClosedBusPort()
    {
        QTcpServer closed;
        if (closed.listen(QHostAddress::LocalHost))
            m_port = closed.serverPort();
        m_environment.set("RELAYD_ADDRESS", QByteArray("127.0.0.1:") + QByteArray::number(m_port));
    }

    bool isValid() const { return m_port != 0; }

private:
    EnvironmentOverride m_environment;
    quint16 m_port = 0;
};

} // namespace

class TestBusClient : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void loadsTheFiscalObjectsAtStart();
    void pageCommandsGoOutThroughTheQueryWorker();
    void everyApiObjectHearsEveryLoadedObject();
    void unreachableBusLoadsNothing();
    void unreachableBusFailsPageCallsAtOnce();

private:
    MosquittoBroker m_broker;
};

void TestBusClient::initTestCase()
{
    QVERIFY2(m_broker.start(), qPrintable(m_broker.errorString()));
}

void TestBusClient::loadsTheFiscalObjectsAtStart()
{
    const QString publisher = QStringLiteral("zunder.test");
    QVERIFY(publishBusObject(object(fiscal::RegData::BUS_OBJECT_NAME,
                                    {{QStringLiteral("regNumber"), QStringLiteral("0000000001")}}),
                             publisher));
    QVERIFY(publishBusObject(object(cashiersName(), {{QStringLiteral("cashiers"), QVariantList()}}),
                             publisher));
    // The fiscal-storage status is not on the bus: nothing is stored for it.
    bus::SharedObjectsStorage storage;
    storage.remove(fiscal::FsStatus::OBJECT_NAME);

    CashboxBusController controller;
    QSignalSpy ready(&controller, &CashboxBusController::settingsReady);
    QVERIFY(controller.start());
    QVERIFY(ready.wait(20000));
    QCOMPARE(storage.get(fiscal::RegData::BUS_OBJECT_NAME)
                     .content()
                     .value(QStringLiteral("regNumber")),
             QVariant(QStringLiteral("0000000001")));
    QVERIFY(storage.get(cashiersName()).content().contains(QStringLiteral("cashiers")));
    bus::RelaydObject absent;
    QVERIFY(!storage.get(fiscal::FsStatus::OBJECT_NAME, absent));
    controller.stop();
}

void TestBusClient::pageCommandsGoOutThroughTheQueryWorker()
{
    FakeZunder zunder;
    zunder.answer(QStringLiteral("getvornport"), QStringLiteral("vornPort"),
                  {{QStringLiteral("port"), 5555}});
    QVERIFY(zunder.start() && zunder.waitUntilOpen());

    CashboxBusController controller;
    QSignalSpy ready(&controller, &CashboxBusController::settingsReady);
    QVERIFY(controller.start());
    QVERIFY(ready.wait(20000));
    QObject page;
    core::ZunderExternalApi *api = controller.createZunderApi(&page);
    QCOMPARE(api->parent(), &page);
    // The message worker may subscribe a moment after the query worker is ready.
    std::optional<quint16> port;
    QTRY_VERIFY_WITH_TIMEOUT((port = api->getVornPort()).has_value(), 60000);
    QCOMPARE(*port, quint16(5555));
    const bus::RelaydCommand sent = zunder.received().last();
    QCOMPARE(sent.name(), QStringLiteral("getvornport"));
    QCOMPARE(sent.sender(), QStringLiteral("ventrix"));
    controller.stop();
}

void TestBusClient::everyApiObjectHearsEveryLoadedObject()
{
    CashboxBusController controller;
    QObject firstPage;
    QObject secondPage;
    core::ZunderExternalApi *first = controller.createZunderApi(&firstPage);
    core::ZunderExternalApi *second = controller.createZunderApi(&secondPage);
    QVERIFY(first != second);
    QSignalSpy firstHeard(first, &core::ZunderExternalApi::objectLoaded);
    QSignalSpy secondHeard(second, &core::ZunderExternalApi::objectLoaded);
    QSignalSpy loads(&controller, &bus::RelaydController::loadObject);

    Q_EMIT controller.objectLoaded(object(QStringLiteral("settings.zunder"), {}));
    QCOMPARE(firstHeard.count(), 1);
    QCOMPARE(secondHeard.count(), 1);
    // What an API object asks for goes out through the controller.
    Q_EMIT first->loadObject(QStringLiteral("settings.zunder"));
    QCOMPARE(loads.count(), 1);
}

void TestBusClient::unreachableBusLoadsNothing()
{
    const ClosedBusPort closed;
    QVERIFY(closed.isValid());
    CashboxBusController controller;
    QSignalSpy ready(&controller, &CashboxBusController::settingsReady);
    QVERIFY(controller.start());
    // Long enough for the query worker to have given up opening its connection.
    QTest::qWait(2 * bus::RelaydConnection::OpenWaitMs + 1000);
    QCOMPARE(ready.count(), 0);
    controller.stop();
}

void TestBusClient::unreachableBusFailsPageCallsAtOnce()
{
    const ClosedBusPort closed;
    QVERIFY(closed.isValid());
    CashboxBusController controller;
    QVERIFY(controller.start());
    QObject page;
    core::ZunderExternalApi *api = controller.createZunderApi(&page);
    // A call that waited would show as a hang.
    const ZunderWaits endless(ZunderWaits::EndlessMs, ZunderWaits::CommandsAndObjects);

    // A command, an object load and an object write, as the pages make them at start.
    QVERIFY(!api->getVornPort());
    QVERIFY(!api->getZunderSettings());
    QVERIFY(!api->setZunderSettings({{QStringLiteral("hostRs"), QStringLiteral("COM3")}}));
    controller.stop();
}

QTEST_GUILESS_MAIN(TestBusClient)
#include "tst_busclient.moc"
