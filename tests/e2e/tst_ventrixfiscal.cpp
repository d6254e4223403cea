// The configurator's fiscalisation page and service tabs against the real kovar over the
// real bus: the state view and the registration data come from kovar's copy of the remote
// fiscal server's status; what kovar refuses (activation, the OFD settings) is reported.

#include "kovarroad.h"

#include "support/pageinput.h"
#include "support/promptrecorder.h"
#include "support/shorttimings.h"
#include "support/ventrixtestroot.h"

#include "bus/cashboxbuscontroller.h"
#include "frcfgroot.h"
#include "mainwindow.h"
#include "widgets/fiscalisation/registrationwidget.h"

#include "relayd/sharedobjectsstorage.h"
#include "taxpapers/regdata.h"
#include "taxpapers/regnumbervalidator.h"
#include "vornframe/frcmd.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

namespace {

constexpr int BusWaitMs = 30000;
// Kovar's answer to the fiscal-core commands it does not carry out.
constexpr quint16 Unsupported = 0x7A;

// The registration data kovar took from the server and published.
fiscal::RegData publishedRegData()
{
    fiscal::RegData regData;
    bus::RelaydObject object;
    if (bus::SharedObjectsStorage().get(fiscal::RegData::BUS_OBJECT_NAME, object))
        regData.setMap(object.content());
    return regData;
}

} // namespace

class TestVentrixFiscal : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void stateViewShowsKovarsState();
    void registrationDataReloadsFromKovar();
    void activationRefusedByKovar();
    void ofdSettingsRefusedByKovar();

private:
    // The main window's widget, or that of one of its pages: pages share names.
    template<typename T>
    T *child(const char *name) const
    {
        return ventrixtest::child<T>(*m_window, name);
    }
    QWidget &page(const char *name) const { return *child<QWidget>(name); }
    QMap<QString, QString> stateRows() const;

    KovarRoad m_road;
    std::unique_ptr<MainWindow> m_window;
};

void TestVentrixFiscal::initTestCase()
{
    ventrixtest::setTiming(&VentrixTimings::serialUpdateMs, 100);
    QVERIFY2(m_road.startBus(), qPrintable(m_road.errorString()));
    QVERIFY2(m_road.startServer(), qPrintable(m_road.errorString()));
    QVERIFY2(m_road.publishSettings(), qPrintable(m_road.errorString()));
    QVERIFY2(m_road.startKovar(), qPrintable(m_road.errorString()));
    ventrixtest::root().busController()->start();
    // Kovar publishes the registration data once it has read the server's status.
    QTRY_VERIFY_WITH_TIMEOUT(!publishedRegData().regNumeber().isEmpty(), BusWaitMs);
}

void TestVentrixFiscal::init()
{
    ventrixtest::prompts().clear();
    m_window = std::make_unique<MainWindow>(nullptr);
    ventrixtest::root().setMainWindow(m_window.get());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestVentrixFiscal::cleanup()
{
    ventrixtest::root().setMainWindow(nullptr);
    m_window.reset();
}

void TestVentrixFiscal::cleanupTestCase()
{
    ventrixtest::root().busController()->stop();
    QVERIFY2(m_road.stopKovar(), qPrintable(m_road.kovarLog()));
}

QMap<QString, QString> TestVentrixFiscal::stateRows() const
{
    const QAbstractItemModel *model
            = ventrixtest::child<QTableView>(page("wgtServiceState"), "tableView")->model();
    QMap<QString, QString> rows;
    for (int row = 0; row < model->rowCount(); ++row)
        rows.insert(model->index(row, 0).data().toString(), model->index(row, 1).data().toString());
    return rows;
}

void TestVentrixFiscal::stateViewShowsKovarsState()
{
    child<QTabWidget>("serviceModTabs")->setCurrentWidget(&page("tabServiceFrState"));
    ventrixtest::press(page("wgtServiceState"), "pbGetState");

    QCOMPARE(ventrixtest::prompts().count(), 0);
    const QMap<QString, QString> rows = stateRows();
    const QVariantMap status = FiscalServerStub::sampleCashboxStatus();
    QCOMPARE(rows.value(QStringLiteral("Reg number")),
             status.value(QStringLiteral("regNumber")).toString());
    QCOMPARE(rows.value(QStringLiteral("User Inn")), QStringLiteral("7707083893"));
    QCOMPARE(rows.value(QStringLiteral("User name")), QStringLiteral("ООО \"РОМАШКА\""));
    QCOMPARE(rows.value(QStringLiteral("Ofd inn")), QStringLiteral("7704211201"));
    QCOMPARE(rows.value(QStringLiteral("Reg date")), QStringLiteral("01.03.2024"));
    QCOMPARE(rows.value(QStringLiteral("Fs number")), QStringLiteral("9999078900012345"));
    QCOMPARE(rows.value(QStringLiteral("Fs phase")), QStringLiteral("Fiscalized"));
    QCOMPARE(rows.value(QStringLiteral("Cycle")), QStringLiteral("Opened"));
    QCOMPARE(rows.value(QStringLiteral("Cycle number")),
             status.value(QStringLiteral("cycleNumber")).toString());
    QCOMPARE(rows.value(QStringLiteral("Last check")),
             status.value(QStringLiteral("lastCheckNumber")).toString());
    QVERIFY(rows.contains(QStringLiteral("Cash")));
}

void TestVentrixFiscal::registrationDataReloadsFromKovar()
{
    const QWidget &fiscalPage = page("pageFiscal");
    ventrixtest::press(*m_window, "pbFiscMode");
    ventrixtest::press(fiscalPage, "pbRefresh");

    QCOMPARE(ventrixtest::prompts().count(), 0);
    const auto text = [&fiscalPage](const char *name) {
        return ventrixtest::child<QLineEdit>(fiscalPage, name)->text();
    };
    QCOMPARE(text("leUserInn"), QStringLiteral("7707083893"));
    QCOMPARE(text("leUserName"), QStringLiteral("ООО \"РОМАШКА\""));
    QCOMPARE(text("leRegNumber"),
             FiscalServerStub::sampleCashboxStatus().value(QStringLiteral("regNumber")).toString());
    QCOMPARE(text("leAddress"), QStringLiteral("г. Москва, ул. Тверская, д. 1"));
    QCOMPARE(text("leSenderEmail"), QStringLiteral("kassa@romashka.example"));
    // The operator the register is registered with, from the operator list.
    QCOMPARE(ventrixtest::child<QComboBox>(fiscalPage, "cbOfdName")->currentText(),
             QStringLiteral("Общество с ограниченной ответственностью Такском"));
    QCOMPARE(text("leOfdInn"), QStringLiteral("7704211201"));
    QVERIFY(ventrixtest::child<QCheckBox>(fiscalPage, "cbFiscalTraditional")->isChecked());
    QVERIFY(ventrixtest::child<QCheckBox>(fiscalPage, "cbServiceFlag")->isChecked());
    QVERIFY(!ventrixtest::child<QCheckBox>(fiscalPage, "cbSeparateMode")->isChecked());
    // The serial and storage number came with kovar's full state.
    QTRY_VERIFY(ventrixtest::child<QGroupBox>(fiscalPage, "gbRegistration")->isEnabled());
    QVERIFY(!ventrixtest::child<QPushButton>(fiscalPage, "pbClearFn")->isVisible());
}

void TestVentrixFiscal::activationRefusedByKovar()
{
    const QWidget &fiscalPage = page("pageFiscal");
    ventrixtest::press(*m_window, "pbFiscMode");
    ventrixtest::press(fiscalPage, "pbRefresh");
    QTRY_VERIFY(ventrixtest::child<QGroupBox>(fiscalPage, "gbRegistration")->isEnabled());
    // A registration number that fits the register, so that the input checks pass.
    const qint64 serial = publishedRegData().cashBoxSerial().toLongLong();
    ventrixtest::typeInto(ventrixtest::child<QLineEdit>(fiscalPage, "leRegNumber"),
                          QString::fromLatin1(fiscal::RegNumberValidator::create(
                                  "2", serial, QByteArrayLiteral("7707083893"))));
    ventrixtest::prompts().clear();

    ventrixtest::press(fiscalPage, "pbPreviewPrint");
    QCOMPARE(ventrixtest::prompts().count(), 1);
    const PromptRecorder::Prompt prompt = ventrixtest::prompts().last();
    QCOMPARE(prompt.icon, QMessageBox::Critical);
    QCOMPARE(prompt.title, QStringLiteral("Registration error"));
    // kovar's own words and what was not done; not the advice to press again, which kovar
    // would refuse alike.
    QVERIFY2(prompt.text.contains(core::FrCmd::resultDescription(Unsupported)),
             qPrintable(prompt.text));
    QVERIFY2(!prompt.text.contains(QStringLiteral("\"Предварительная печать\"")),
             qPrintable(prompt.text));
}

void TestVentrixFiscal::ofdSettingsRefusedByKovar()
{
    ventrixtest::press(*m_window, "pbServiceModeReload");
    QCOMPARE(ventrixtest::prompts().count(), 1);
    QCOMPARE(ventrixtest::prompts().last().title, QStringLiteral("Ofd settings loading"));
    // kovar's own words, not a tale of a service that is not running.
    const QString said = ventrixtest::prompts().last().text;
    QVERIFY2(said.contains(core::FrCmd::resultDescription(Unsupported)), qPrintable(said));
    // Nothing it did not read: before, the tab offered port 0 and interval 100.
    const QWidget &ofdTab = page("wgtServiceCommon");
    QVERIFY(!ofdTab.isEnabled());
    for (const char *field : {"sbPort", "sbInterval"})
        QCOMPARE(ventrixtest::child<QSpinBox>(ofdTab, field)->text(), QStringLiteral("—"));

    // Nothing was loaded, so nothing is saved over kovar's refusal either.
    ventrixtest::press(*m_window, "pbServiceModSave");
    QCOMPARE(ventrixtest::prompts().count(), 2);
    QCOMPARE(ventrixtest::prompts().last().title, QStringLiteral("Ofd settings saving"));
}

VENTRIX_TEST_MAIN(TestVentrixFiscal)
#include "tst_ventrixfiscal.moc"
