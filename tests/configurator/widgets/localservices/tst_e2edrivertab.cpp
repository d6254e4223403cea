// The driver tab and its printer group against the real kovar over the real bus: what the
// page writes, kovar stores and gives back, through the bus and through the register
// protocol; and a port that could not be read is never written back.

#include "kovarroad.h"
#include "registerclient.h"
#include "zundersettingsobject.h"

#include "support/fakeservicesmanager.h"
#include "support/pageinput.h"
#include "support/promptrecorder.h"
#include "support/ventrixtestroot.h"
#include "support/zunderwaits.h"

#include "bus/cashboxbuscontroller.h"
#include "frcfgroot.h"
#include "protocol/frtypeanswer.h"
#include "widgets/localservices/drvnetworkwidget.h"

#include "zunderclient/zunderexternalapi.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextCodec>
#include <QtTest>

#include <memory>

using ventrixtest::child;
using ventrixtest::chooseItem;
using ventrixtest::press;
using ventrixtest::typeInto;

class TestE2eDriverTab : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void failedPortReadIsNeverWrittenBack();
    void networkGroupIsStoredByKovar();
    void modelDataReachesTheRegister();
    void printerSettingsAreStoredByKovar();

private:
    // kovar's TCP port as it answers a fresh reader.
    int kovarVornPort();

    KovarRoad m_road;
    std::unique_ptr<FakeServicesManager> m_manager;
    QWidget m_apiOwner;
};

void TestE2eDriverTab::initTestCase()
{
    m_manager = std::make_unique<FakeServicesManager>(QStringLiteral("svcwarden"));
    QVERIFY2(m_road.startForVentrix(), qPrintable(m_road.errorString()));
    ventrixtest::root().busController()->start();
    QTRY_COMPARE_WITH_TIMEOUT(kovarVornPort(), int(m_road.kovarPort()), 60000);
}

void TestE2eDriverTab::init()
{
    ventrixtest::prompts().clear();
}

void TestE2eDriverTab::cleanupTestCase()
{
    ventrixtest::root().busController()->stop();
    QVERIFY2(m_road.stopKovar(), qPrintable(m_road.kovarLog()));
}

int TestE2eDriverTab::kovarVornPort()
{
    core::ZunderExternalApi *api
            = ventrixtest::root().busController()->createZunderApi(&m_apiOwner);
    const std::optional<quint16> port = api->getVornPort();
    delete api;
    return port ? int(*port) : -1;
}

void TestE2eDriverTab::failedPortReadIsNeverWrittenBack()
{
    PromptRecorder &prompts = ventrixtest::prompts();
    QVERIFY2(m_road.stopKovar(), qPrintable(m_road.kovarLog()));
    DrvNetworkWidget page;
    {
        // Until the bus has told that kovar left, the page still asks it.
        const ZunderWaits silence(ZunderWaits::SilenceMs);
        press(page, "pbReload");
    }
    QCOMPARE(prompts.count(), 1);
    // What was not read, from whom, and the button that tries again.
    for (const char *said : {"TCP порт ВОРН 3.1", "Фискальн", "\"Обновить\""})
        QVERIFY2(prompts.last().text.contains(QString::fromUtf8(said)),
                 qPrintable(prompts.last().text));
    QCOMPARE(child<QSpinBox>(page, "sbVornPort")->text(), QStringLiteral("—"));

    // kovar is back, but the page never learnt its port: no port may reach it.
    QVERIFY2(m_road.startKovar(), qPrintable(m_road.errorString()));
    QTRY_COMPARE_WITH_TIMEOUT(kovarVornPort(), int(m_road.kovarPort()), 60000);
    press(page, "pbSave");
    QCOMPARE(prompts.count(), 2);
    QVERIFY2(prompts.last().text.startsWith(QStringLiteral("TCP порт ВОРН 3.1 не записан")),
             qPrintable(prompts.last().text));
    QCOMPARE(kovarVornPort(), int(m_road.kovarPort()));
}

void TestE2eDriverTab::networkGroupIsStoredByKovar()
{
    const QVariantMap before = zundersettings::storedContent();
    QVERIFY(before.contains(QStringLiteral("fsClientId")));
    DrvNetworkWidget page;
    press(page, "pbReload");
    QCOMPARE(ventrixtest::prompts().count(), 0);
    auto *port = child<QSpinBox>(page, "sbVornPort");
    QCOMPARE(port->value(), int(m_road.kovarPort()));

    // Another port: kovar takes it at its next start.
    const int newPort = m_road.kovarPort() == 65535 ? 65534 : m_road.kovarPort() + 1;
    typeInto(port, QString::number(newPort));
    QTest::mouseClick(child<QCheckBox>(page, "cbCloseCycle"), Qt::LeftButton);
    press(page, "pbSave");
    QCOMPARE(ventrixtest::prompts().count(), 0);
    QCOMPARE(port->value(), newPort);
    QCOMPARE(kovarVornPort(), newPort);
    QVariantMap expected = before;
    expected.insert(QStringLiteral("autoCloseCycle"), true);
    expected.insert(QStringLiteral("cycleClosingTime"), QStringLiteral("00:00"));
    QCOMPARE(zundersettings::storedContent(), expected);

    // Back to the port the road serves on, for the next start of kovar.
    typeInto(port, QString::number(m_road.kovarPort()));
    QTest::mouseClick(child<QCheckBox>(page, "cbCloseCycle"), Qt::LeftButton);
    press(page, "pbSave");
    QCOMPARE(ventrixtest::prompts().count(), 0);
    QCOMPARE(kovarVornPort(), int(m_road.kovarPort()));
    QCOMPARE(zundersettings::storedContent(), before);
}

void TestE2eDriverTab::modelDataReachesTheRegister()
{
    DrvNetworkWidget page;
    typeInto(child<QSpinBox>(page, "sbVornModel"), QStringLiteral("42"));
    typeInto(child<QLineEdit>(page, "leVornVersion"), QStringLiteral("0102030405"));
    typeInto(child<QLineEdit>(page, "leVornName"), QStringLiteral("Тестовая касса"));
    press(page, "pbVornSave");
    QCOMPARE(ventrixtest::prompts().count(), 0);

    // The register reports it to every protocol client at once.
    RegisterClient client;
    QVERIFY(client.connect());
    const quint8 tid = client.controller().sendGetFrDeviceTypeCommand().tid();
    const RegisterClient::Answer answer = client.answerOf(tid);
    QVERIFY(answer.received && !answer.error);
    const FrTypeAnswer type(answer.bytes);
    QCOMPARE(type.model(), quint8(42));
    QCOMPARE(type.version(), QByteArray::fromHex("0102030405"));
    QCOMPARE(QTextCodec::codecForName("CP866")->toUnicode(type.name()),
             QStringLiteral("Тестовая касса"));

    // And another page reads it back.
    DrvNetworkWidget other;
    press(other, "pbVornReload");
    QCOMPARE(ventrixtest::prompts().count(), 0);
    QCOMPARE(child<QSpinBox>(other, "sbVornModel")->value(), 42);
    QCOMPARE(child<QLineEdit>(other, "leVornVersion")->text(), QStringLiteral("01.02.03.04.05"));
    QCOMPARE(child<QLineEdit>(other, "leVornName")->text(), QStringLiteral("Тестовая касса"));
}

void TestE2eDriverTab::printerSettingsAreStoredByKovar()
{
    DrvNetworkWidget page;
    page.reload();
    QCOMPARE(ventrixtest::prompts().count(), 0);
    // The road set up kovar with a receipt printer of kind 1.
    QCOMPARE(child<QComboBox>(page, "cbPrinterModel")->currentIndex(), 0);

    chooseItem(child<QComboBox>(page, "cbPrinterModel"), 1);
    chooseItem(child<QComboBox>(page, "cbPrinterBaudRate"), 5);
    typeInto(child<QSpinBox>(page, "sbSymbolsPerLine"), QStringLiteral("42"));
    page.save();
    QCOMPARE(ventrixtest::prompts().count(), 0);

    DrvNetworkWidget other;
    other.reload();
    QCOMPARE(ventrixtest::prompts().count(), 0);
    QCOMPARE(child<QComboBox>(other, "cbPrinterModel")->currentData().toInt(), 2);
    QCOMPARE(child<QComboBox>(other, "cbPrinterBaudRate")->currentText(), QStringLiteral("19200"));
    QCOMPARE(child<QSpinBox>(other, "sbSymbolsPerLine")->value(), 42);
}

VENTRIX_TEST_MAIN_WITH(TestE2eDriverTab, ventrixtest::Register::Real)
#include "tst_e2edrivertab.moc"
