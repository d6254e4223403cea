// The configurator's fiscalisation page and service tabs against the real kovar over the
// real bus: the state view and the registration data come from kovar's copy of the remote
// fiscal server's status; what kovar refuses (activation, the OFD settings) is reported.

#include "kovarroad.h"

#include "support/promptrecorder.h"
#include "support/ventrixtestroot.h"

#include "bus/cashboxbuscontroller.h"
#include "frcfgroot.h"
#include "mainwindow.h"
#include "widgets/fiscalisation/registrationwidget.h"

#include "relayd/sharedobjectsstorage.h"
#include "taxpapers/regdata.h"
#include "taxpapers/regnumbervalidator.h"
#include "vornframe/frcmd.h"
#include "zunderclient/zunderexternalapi.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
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

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void stateViewShowsKovarsState();
    void registrationDataReloadsFromKovar();
    void activationRefusedByKovar();
    void ofdSettingsRefusedByKovar();

private:
    template<typename T>
    T *child(const char *name, const char *parent) const
    {
        QWidget *under = m_window->findChild<QWidget *>(QLatin1String(parent));
        return under ? under->findChild<T *>(QLatin1String(name)) : nullptr;
    }
    void click(QWidget *button) const { QTest::mouseClick(button, Qt::LeftButton); }
    QMap<QString, QString> stateRows() const;

    KovarRoad m_road;
    std::unique_ptr<MainWindow> m_window;
};

void TestVentrixFiscal::initTestCase()
{
    core::ZunderExternalApi::setWaitTimesForTests(BusWaitMs, BusWaitMs);
    RegistrationWidget::setSerialUpdateForTest(100);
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
    const QAbstractItemModel *model = child<QTableView>("tableView", "wgtServiceState")->model();
    QMap<QString, QString> rows;
    for (int row = 0; row < model->rowCount(); ++row)
        rows.insert(model->index(row, 0).data().toString(), model->index(row, 1).data().toString());
    return rows;
}

void TestVentrixFiscal::stateViewShowsKovarsState()
{
    auto *tabs = m_window->findChild<QTabWidget *>(QStringLiteral("serviceModTabs"));
    tabs->setCurrentWidget(m_window->findChild<QWidget *>(QStringLiteral("tabServiceFrState")));
    click(child<QPushButton>("pbGetState", "wgtServiceState"));

    QCOMPARE(ventrixtest::prompts().count(), 0);
    const QMap<QString, QString> rows = stateRows();
    const QVariantMap status = FiscalServerStub::sampleCashboxStatus();
    QCOMPARE(rows.value(QStringLiteral("Reg number")), QStringLiteral("0000000001012345"));
    QCOMPARE(rows.value(QStringLiteral("User Inn")), QStringLiteral("7707083893"));
    QCOMPARE(rows.value(QStringLiteral("User name")), QStringLiteral("ООО \"РОМАШКА\""));
    QCOMPARE(rows.value(QStringLiteral("Ofd inn")), QStringLiteral("7704211201"));
    QCOMPARE(rows.value(QStringLiteral("Reg date")), QStringLiteral("2024-03-01"));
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
    auto *page = m_window->findChild<RegistrationWidget *>(QStringLiteral("pageFiscal"));
    click(m_window->findChild<QWidget *>(QStringLiteral("pbFiscMode")));
    click(page->findChild<QPushButton *>(QStringLiteral("pbRefresh")));

    QCOMPARE(ventrixtest::prompts().count(), 0);
    const auto text = [page](const char *name) {
        return page->findChild<QLineEdit *>(QLatin1String(name))->text();
    };
    QCOMPARE(text("leUserInn"), QStringLiteral("7707083893"));
    QCOMPARE(text("leUserName"), QStringLiteral("ООО \"РОМАШКА\""));
    QCOMPARE(text("leRegNumber"), QStringLiteral("0000000001012345"));
    QCOMPARE(text("leAddress"), QStringLiteral("г. Москва, ул. Тверская, д. 1"));
    QCOMPARE(text("leSenderEmail"), QStringLiteral("kassa@romashka.example"));
    // The operator the register is registered with, from the operator list.
    QCOMPARE(page->findChild<QComboBox *>(QStringLiteral("cbOfdName"))->currentText(),
             QStringLiteral("Общество с ограниченной ответственностью Такском"));
    QCOMPARE(text("leOfdInn"), QStringLiteral("7704211201"));
    QVERIFY(page->findChild<QCheckBox *>(QStringLiteral("cbFiscalTraditional"))->isChecked());
    QVERIFY(page->findChild<QCheckBox *>(QStringLiteral("cbServiceFlag"))->isChecked());
    QVERIFY(!page->findChild<QCheckBox *>(QStringLiteral("cbSeparateMode"))->isChecked());
    // The serial and storage number came with kovar's full state.
    QTRY_VERIFY(page->findChild<QGroupBox *>(QStringLiteral("gbRegistration"))->isEnabled());
    QVERIFY(!page->findChild<QPushButton *>(QStringLiteral("pbClearFn"))->isVisible());
}

void TestVentrixFiscal::activationRefusedByKovar()
{
    auto *page = m_window->findChild<RegistrationWidget *>(QStringLiteral("pageFiscal"));
    click(m_window->findChild<QWidget *>(QStringLiteral("pbFiscMode")));
    click(page->findChild<QPushButton *>(QStringLiteral("pbRefresh")));
    QTRY_VERIFY(page->findChild<QGroupBox *>(QStringLiteral("gbRegistration"))->isEnabled());
    // A registration number that fits the register, so that the input checks pass.
    const qint64 serial = publishedRegData().cashBoxSerial().toLongLong();
    auto *regNumber = page->findChild<QLineEdit *>(QStringLiteral("leRegNumber"));
    regNumber->setFocus();
    regNumber->selectAll();
    QTest::keyClicks(regNumber, QString::fromLatin1(fiscal::RegNumberValidator::create(
                                        "2", serial, QByteArrayLiteral("7707083893"))));
    ventrixtest::prompts().clear();

    click(page->findChild<QPushButton *>(QStringLiteral("pbPreviewPrint")));
    QCOMPARE(ventrixtest::prompts().count(), 1);
    const PromptRecorder::Prompt prompt = ventrixtest::prompts().last();
    QCOMPARE(prompt.icon, QMessageBox::Critical);
    QCOMPARE(prompt.title, QStringLiteral("Registration error"));
    QCOMPARE(prompt.text, core::FrCmd::resultDescription(Unsupported));
}

void TestVentrixFiscal::ofdSettingsRefusedByKovar()
{
    click(m_window->findChild<QWidget *>(QStringLiteral("pbServiceModeReload")));
    QCOMPARE(ventrixtest::prompts().count(), 1);
    QCOMPARE(ventrixtest::prompts().last().title, QStringLiteral("Ofd settings loading"));
    QCOMPARE(ventrixtest::prompts().last().text,
             QStringLiteral("Settings loading timeout. Check services are started."));

    // Nothing was loaded, so nothing is saved over kovar's refusal either.
    click(m_window->findChild<QWidget *>(QStringLiteral("pbServiceModSave")));
    QCOMPARE(ventrixtest::prompts().count(), 2);
    QCOMPARE(ventrixtest::prompts().last().title, QStringLiteral("Ofd settings saving"));
}

VENTRIX_TEST_MAIN(TestVentrixFiscal)
#include "tst_ventrixfiscal.moc"
