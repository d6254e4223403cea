// The pages' way to the fiscal core: an API object of the root's bus client, answered by
// the scripted fiscal core, also for the commands kovar refuses.

#include "support/ventrixtestroot.h"
#include "support/zunderbusrig.h"

#include "bus/cashboxbuscontroller.h"
#include "frcfgroot.h"

#include "zunderclient/ofdsettings.h"
#include "zunderclient/zunderexternalapi.h"

#include <QtTest>

class TestRootBus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void pageCallIsAnsweredByTheScript();
    void refusalIsAFailure();

private:
    ZunderBusRig m_bus;
};

void TestRootBus::initTestCase()
{
    QVERIFY2(m_bus.start(), qPrintable(m_bus.errorString()));
    // The rig's probe is gone from what the fiscal core saw.
    QVERIFY(m_bus.zunder.received().isEmpty());
}

void TestRootBus::pageCallIsAnsweredByTheScript()
{
    m_bus.zunder.answer(
            QStringLiteral("getofdsettings"), QStringLiteral("ofdSettings"),
            core::OfdSettings(QStringLiteral("ofd.example"), QStringLiteral("10.0.0.1"), 7777, 60)
                    .toMap());
    QWidget page;
    core::ZunderExternalApi *api = ventrixtest::root().busController()->createZunderApi(&page);
    core::OfdSettings settings;
    QVERIFY(api->getOfdSettings(settings));
    QCOMPARE(settings.url(), QStringLiteral("ofd.example"));
    QCOMPARE(settings.port(), quint16(7777));
    QCOMPARE(m_bus.zunder.received().last().sender(), QStringLiteral("ventrix"));
}

void TestRootBus::refusalIsAFailure()
{
    m_bus.zunder.refuse(QStringLiteral("setofdsettings"), 0x7A, QStringLiteral("not here"));
    QWidget page;
    core::ZunderExternalApi *api = ventrixtest::root().busController()->createZunderApi(&page);
    QVERIFY(!api->setOfdSettings(core::OfdSettings()));
    QCOMPARE(m_bus.zunder.received().last().name(), QStringLiteral("setofdsettings"));
}

VENTRIX_TEST_MAIN(TestRootBus)
#include "tst_rootbus.moc"
