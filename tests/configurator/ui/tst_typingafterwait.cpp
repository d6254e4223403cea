// Typing as a person types, through an X server with a window manager: after the
// fiscalisation page's "Обновить", which waits behind a box of its own, the keys reach the
// field clicked into, and the keyboard is where it was before the wait. The offscreen
// platform, which keeps no keyboard focus of its own, cannot show this.

#include "support/privatedisplay.h"
#include "support/promptrecorder.h"
#include "support/shorttimings.h"
#include "support/ventrixtestroot.h"
#include "support/windowtour.h"
#include "support/zunderbusrig.h"

#include "frcfgroot.h"
#include "mainwindow.h"
#include "ui/waitmessagewidget.h"

#include "taxpapers/fsstatus.h"
#include "taxpapers/regdata.h"
#include "zunderclient/cashier.h"
#include "zunderclient/zunderfullstate.h"

#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QtTest>

namespace {

constexpr int XdotoolMs = 30000;
constexpr int StorageReadMs = 500;

// What the person does goes through the X server, as the keyboard and the mouse do.
bool xdotool(const QStringList &arguments, QString *output = nullptr)
{
    QProcess process;
    process.start(QStandardPaths::findExecutable(QStringLiteral("xdotool")), arguments);
    const bool done = process.waitForFinished(XdotoolMs)
                      && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (output)
        *output = QString::fromLatin1(process.readAllStandardOutput()).trimmed();
    return done;
}

bool clickOn(const QWidget *widget)
{
    const QPoint at = widget->mapToGlobal(widget->rect().center());
    return xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                    QStringLiteral("click"), QStringLiteral("1")});
}

bool typeText(const QString &text)
{
    return xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
}

template<typename T>
T *child(const QWidget &page, const char *name)
{
    return page.findChild<T *>(QLatin1String(name));
}

} // namespace

class TestTypingAfterWait : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void typingGoesOnAfterTheFiscalisationReload();

private:
    int registrationLoads() const;

    ZunderBusRig m_bus;
};

void TestTypingAfterWait::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(),
             "xdotool is needed; tools/setup installs it");
    // The registration form opens at the next look at the storage's serial.
    ventrixtest::setTiming(&VentrixTimings::serialUpdateMs, 50);
    QVERIFY2(m_bus.start(), qPrintable(m_bus.errorString()));
    core::ZunderFullState state;
    state.setSerial(QStringLiteral("0000000000123456"));
    fiscal::FsStatus fsStatus;
    fsStatus.setFsNumber(QStringLiteral("9999078900012345"));
    fsStatus.setFiscalized(true);
    fsStatus.setIsRelease(true);
    state.setFsStatus(fsStatus);
    m_bus.zunder.answer(QStringLiteral("getfullstate"), QStringLiteral("zunderFullState"),
                        state.toMap());
    core::Cashier cashier;
    cashier.setNumber(1);
    cashier.setPassword(58);
    m_bus.zunder.answer(QStringLiteral("getcashiers"), QStringLiteral("cashiers"),
                        {{QStringLiteral("cashiers"), QVariantList {cashier.toMap()}}});
    fiscal::RegData regData;
    regData.setUserInn(QStringLiteral("7707083893"));
    regData.setPaymentPlace(QStringLiteral("Магазин"));
    // The fiscal core reads the storage for a moment, while the box is up.
    m_bus.zunder.answer(QStringLiteral("getregistrationinfo"), QStringLiteral("zunderCmdAnswer"),
                        regData.toMap(), StorageReadMs);
}

int TestTypingAfterWait::registrationLoads() const
{
    int loads = 0;
    for (const bus::RelaydCommand &command : m_bus.zunder.received())
        loads += command.name() == QLatin1String("getregistrationinfo") ? 1 : 0;
    return loads;
}

// Before, once the reload's box had gone, typed characters reached no field of the window
// until some message box had been shown and closed.
void TestTypingAfterWait::typingGoesOnAfterTheFiscalisationReload()
{
    MainWindow window(nullptr);
    ventrixtest::root().setMainWindow(&window);
    const auto noWindow = qScopeGuard([] { ventrixtest::root().setMainWindow(nullptr); });
    window.showMaximized();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    const QWidget *page = ventrixtest::showPage(&window, QStringLiteral("pbFiscMode"));
    auto *refresh = child<QPushButton>(*page, "pbRefresh");
    auto *address = child<QLineEdit>(*page, "leAddress");
    auto *place = child<QLineEdit>(*page, "lePlace");
    QVERIFY(refresh && address && place);
    QVERIFY(clickOn(refresh));
    QTRY_VERIFY(registrationLoads() > 0);
    QTRY_VERIFY(address->isEnabled());
    QVERIFY(clickOn(address));
    QVERIFY(typeText(QStringLiteral("Lenina 1")));
    QTRY_COMPARE(address->text(), QStringLiteral("Lenina 1"));

    // Asked over the address typed, the person agrees.
    ventrixtest::prompts().answerNext(QMessageBox::Yes);
    const int loads = registrationLoads();
    // Where the keyboard is while the box is up, as the X server has it.
    QString keyboardMeanwhile;
    QTimer::singleShot(StorageReadMs / 2, this, [&keyboardMeanwhile] {
        xdotool({QStringLiteral("getwindowfocus")}, &keyboardMeanwhile);
    });
    // The person has tabbed to the button and presses it with the space bar.
    refresh->setFocus(Qt::TabFocusReason);
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("space")}));
    QTRY_VERIFY(registrationLoads() > loads);
    for (const WaitMessageWidget *box : window.findChildren<WaitMessageWidget *>())
        QTRY_VERIFY(!box->isVisible());
    QCOMPARE(ventrixtest::prompts().count(), 1);
    QCOMPARE(keyboardMeanwhile, QString::number(window.winId()));

    // The keyboard is where it was before the wait: Shift+Tab goes on from "Обновить" to
    // the button before it, as the form's tab order has it.
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("shift+Tab")}));
    QTRY_COMPARE(QApplication::focusWidget(), child<QPushButton>(*page, "pbDoRegistration"));
    // And typing reaches the field clicked into next.
    QVERIFY(clickOn(place));
    QVERIFY(typeText(QStringLiteral(" 2")));
    QTRY_COMPARE(place->text(), QStringLiteral("Магазин 2"));
    QCOMPARE(QApplication::activeWindow(), &window);
}

int main(int argc, char **argv)
{
    PrivateDisplay display(QSize(1280, 720));
    if (!display.errorString().isEmpty()) {
        qCritical().noquote() << display.errorString();
        return 1;
    }
    return ventrixtest::runWithRoot(argc, argv, ventrixtest::Register::Scripted,
                                    [](int &testArgc, char **testArgv) {
                                        TestTypingAfterWait test;
                                        QTEST_SET_MAIN_SOURCE_PATH
                                        return QTest::qExec(&test, testArgc, testArgv);
                                    });
}

#include "tst_typingafterwait.moc"
