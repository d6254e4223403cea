// The virtual port pair panel with the Linux stand-in of com0com's setup library, against
// the real kovar: a pair made from the panel becomes kovar's serial line at its next start, a
// point-of-sale client sells a check through the pair's other end, and the panel removes the
// pair again. Needs socat; every relay left behind is ended, whatever the outcome.

#include "kovarroad.h"
#include "registerclient.h"
#include "roadsale.h"
#include "zundersettingsobject.h"

#include "support/nullmodemrelays.h"
#include "support/pageinput.h"
#include "support/promptrecorder.h"
#include "support/ventrixtestroot.h"

#include "bus/cashboxbuscontroller.h"
#include "frcfgroot.h"
#include "settings/frportsettings.h"
#include "widgets/localservices/com0comsettingswidget.h"

#include "qtkit/virtualserialports.h"
#include "zunderclient/zunderexternalapi.h"

#include <QDir>
#include <QLineEdit>
#include <QStandardPaths>
#include <QtTest>

using ventrixtest::child;
using ventrixtest::press;

namespace {

const QString HostRs = QStringLiteral("hostRs");

QString libraryLink()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/com0com/setup.dll");
}

QString portsFolder()
{
    return qtkit::VirtualSerialPorts::folder();
}

QString shownPorts(const Com0ComSettingsWidget &panel)
{
    return child<QLineEdit>(panel, "leClientPort")->text() + QLatin1Char('/')
           + child<QLineEdit>(panel, "leOwnPort")->text();
}

} // namespace

class TestE2eCom0Com : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void saleThroughAPairMadeOnThePanel();

private:
    KovarRoad m_road;
    QWidget m_apiOwner;
};

void TestE2eCom0Com::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty(),
             "socat is needed (tools/setup installs it)");
    // The stand-in as the configurator finds it: "com0com/setup.dll" beside the program.
    QFile::remove(libraryLink());
    QVERIFY(QDir().mkpath(QFileInfo(libraryLink()).absolutePath()));
    QVERIFY(QFile::link(QStringLiteral(COM0COM_STAND_IN), libraryLink()));
    // Pairs of an earlier run that did not end are no part of this one.
    killNullModemRelaysIn(portsFolder());
    QVERIFY(QDir(portsFolder()).removeRecursively());
    // On a computer every program shares the all-users profile, and with it the ports
    // folder; here kovar has a profile of its own.
    QVERIFY(QDir().mkpath(portsFolder()));
    QVERIFY(QDir().mkpath(m_road.profile() + QStringLiteral("/TELVO")));
    QVERIFY(QFile::link(portsFolder(), m_road.profile() + QStringLiteral("/TELVO/ports")));

    QVERIFY2(m_road.startForVentrix(), qPrintable(m_road.errorString()));
    ventrixtest::root().busController()->start();
    core::ZunderExternalApi *api
            = ventrixtest::root().busController()->createZunderApi(&m_apiOwner);
    QTRY_VERIFY_WITH_TIMEOUT(api->getZunderSettings().has_value(), 60000);
}

void TestE2eCom0Com::cleanupTestCase()
{
    killNullModemRelaysIn(portsFolder());
    ventrixtest::root().busController()->stop();
    QVERIFY2(m_road.stopKovar(), qPrintable(m_road.kovarLog()));
    QFile::remove(libraryLink());
}

void TestE2eCom0Com::saleThroughAPairMadeOnThePanel()
{
    const QVariantMap before = zundersettings::storedContent();
    QVERIFY(!before.contains(HostRs));
    Com0ComSettingsWidget panel;
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QVERIFY(panel.isEnabled());
    QCOMPARE(shownPorts(panel), QStringLiteral("/"));

    press(panel, "pbInstall");
    QCOMPARE(shownPorts(panel), QStringLiteral("COM1/COM21"));
    QCOMPARE(nullModemRelaysIn(portsFolder()).size(), 1);
    QVariantMap expected = before;
    expected.insert(HostRs, QStringLiteral("COM21"));
    QCOMPARE(zundersettings::storedContent(), expected);

    // kovar takes its serial line at its start.
    QVERIFY2(m_road.stopKovar(), qPrintable(m_road.kovarLog()));
    QVERIFY2(m_road.startKovar(), qPrintable(m_road.errorString()));

    {
        // A point-of-sale program on the client's end.
        FrPortSettings().setPortName(qtkit::VirtualSerialPorts::systemLocation(
                child<QLineEdit>(panel, "leClientPort")->text()));
        RegisterClient client(RegisterClient::Serial);
        QVERIFY2(client.connect(), qPrintable(m_road.kovarLog()));
        const int receiptsBefore = m_road.printService->documents().size();
        const QString buyer = QStringLiteral("com0com@example.com");
        sellOverTheRegister(client, buyer);
        if (QTest::currentTestFailed())
            return;
        // The close was answered at once; registration and printing follow.
        QVERIFY2(QTest::qWaitFor(
                         [&] {
                             return !registeredCheckOf(m_road.server, buyer).isEmpty()
                                    && m_road.printService->documents().size() > receiptsBefore;
                         },
                         30000),
                 qPrintable(m_road.kovarLog()));
    }

    press(panel, "pnRemove");
    QCOMPARE(shownPorts(panel), QStringLiteral("/"));
    QVERIFY(!child<QLineEdit>(panel, "leOwnPort")->isEnabled());
    QVERIFY(nullModemRelaysIn(portsFolder()).isEmpty());
    QVERIFY(!QFileInfo::exists(portsFolder() + QStringLiteral("/COM21")));
    QCOMPARE(zundersettings::storedContent(), before);
    QCOMPARE(ventrixtest::prompts().count(), 0);
}

VENTRIX_TEST_MAIN_WITH(TestE2eCom0Com, ventrixtest::Register::Real)
#include "tst_e2ecom0com.moc"
