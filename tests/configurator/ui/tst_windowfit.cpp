// The main window on a laptop's screen: with every page its minimum size fits 1280 x 720,
// a page larger than the window scrolls instead of widening it, every control of a page
// can be brought into view, and tab titles are shown whole.

#include "support/promptrecorder.h"
#include "support/ventrixtestroot.h"
#include "support/windowtour.h"
#include "support/zunderbusrig.h"
#include "support/zunderwaits.h"

#include "frcfgroot.h"
#include "mainwindow.h"
#include "settings/zunderconfig.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

namespace {

constexpr QSize Laptop(1280, 720);

// What a user works with: buttons, fields, lists and spin boxes, but not the parts that
// belong to another control (a spin box's or combo box's line edit, a tab bar's arrows).
bool isControl(const QWidget *widget)
{
    const QWidget *parent = widget->parentWidget();
    if (qobject_cast<const QAbstractSpinBox *>(parent) || qobject_cast<const QComboBox *>(parent)
        || qobject_cast<const QTabBar *>(parent))
        return false;
    return qobject_cast<const QAbstractButton *>(widget) || qobject_cast<const QComboBox *>(widget)
           || qobject_cast<const QLineEdit *>(widget)
           || qobject_cast<const QAbstractSpinBox *>(widget);
}

QString describe(const QWidget *widget)
{
    QString text = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        text += QLatin1Char(' ') + widget->objectName();
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        text += QStringLiteral(" \"%1\"").arg(button->text());
    return text
           + QStringLiteral(" at %1,%2 %3x%4")
                     .arg(widget->mapTo(widget->window(), QPoint()).x())
                     .arg(widget->mapTo(widget->window(), QPoint()).y())
                     .arg(widget->width())
                     .arg(widget->height());
}

} // namespace

class TestWindowFit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void minimumSizeFitsALaptopWithEveryPage_data();
    void minimumSizeFitsALaptopWithEveryPage();
    void everyControlCanBeReached_data();
    void everyControlCanBeReached();
    void tabTitlesAreShownWhole_data();
    void tabTitlesAreShownWhole();
    void modeColumnFitsInTheFiscalServerMode_data();
    void modeColumnFitsInTheFiscalServerMode();

private:
    static void addPageRows(const QList<QSize> &sizes);
    // Brings each control of area into view as a user would (its tabs opened, the scroll
    // areas around it scrolled) and fails the test when one is not then on the window;
    // true when it reached any.
    bool reachEveryControl(QWidget *area);

    ZunderBusRig m_bus;
    // The scripted fiscal core answers nothing: the commands of pages that load on a tab
    // change fail soon.
    const ZunderWaits m_silentCore {ZunderWaits::SilenceMs};
    std::unique_ptr<MainWindow> m_window;
};

void TestWindowFit::initTestCase()
{
    // The sizes that count are those of the Russian texts the program shows.
    QString error;
    QVERIFY2(ventrixtest::installBuiltTranslations(&error), qPrintable(error));
    ventrixtest::root().setUpLocale(QLocale(QLocale::Russian, QLocale::Russia));
    QVERIFY2(m_bus.start(), qPrintable(m_bus.errorString()));
}

void TestWindowFit::init()
{
    ventrixtest::prompts().clear();
    m_window = std::make_unique<MainWindow>(nullptr);
    m_window->resize(Laptop);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestWindowFit::cleanup()
{
    m_window.reset();
    QFile::remove(ZunderConfig().servicesQueuePath());
}

void TestWindowFit::addPageRows(const QList<QSize> &sizes)
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QSize>("size");
    for (const QSize size : sizes) {
        for (const QString &button : ventrixtest::modeButtonNames()) {
            QTest::addRow("%s %dx%d", qPrintable(button), size.width(), size.height())
                    << button << size;
        }
    }
}

void TestWindowFit::minimumSizeFitsALaptopWithEveryPage_data()
{
    addPageRows({Laptop});
}

void TestWindowFit::minimumSizeFitsALaptopWithEveryPage()
{
    QFETCH(QString, button);
    ventrixtest::showPage(m_window.get(), button);
    const QSize minimum = m_window->minimumSizeHint().expandedTo(m_window->minimumSize());
    QVERIFY2(minimum.width() <= Laptop.width() && minimum.height() <= Laptop.height(),
             qPrintable(QStringLiteral("%1x%2").arg(minimum.width()).arg(minimum.height())));
    // The page did not widen the window.
    QCOMPARE(m_window->size(), Laptop);
}

void TestWindowFit::everyControlCanBeReached_data()
{
    addPageRows({Laptop, QSize(1024, 768)});
}

void TestWindowFit::everyControlCanBeReached()
{
    QFETCH(QString, button);
    QFETCH(QSize, size);
    m_window->resize(size);
    QWidget *page = ventrixtest::showPage(m_window.get(), button);
    QCOMPARE(m_window->size(), size);

    const bool reached
            = reachEveryControl(m_window->findChild<QWidget *>(QStringLiteral("fModes")));
    if (QTest::currentTestFailed())
        return;
    // The mode column always has controls to reach: a look that found none has failed.
    QVERIFY(reached);
    reachEveryControl(page);
}

void TestWindowFit::modeColumnFitsInTheFiscalServerMode_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("1280x720") << Laptop;
    QTest::newRow("1024x768") << QSize(1024, 768);
}

void TestWindowFit::modeColumnFitsInTheFiscalServerMode()
{
    QFETCH(QSize, size);
    // The operating-mode box shows the fiscal server's account too in this mode.
    const QString queue = ZunderConfig().servicesQueuePath();
    QVERIFY(QDir().mkpath(QFileInfo(queue).absolutePath()));
    QFile::remove(queue);
    QVERIFY(QFile::copy(QStringLiteral(":/srv/linux_fsrv.queue"), queue));
    m_window = std::make_unique<MainWindow>(nullptr);
    m_window->resize(size);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QVERIFY(m_window->findChild<QWidget *>(QStringLiteral("gbFsSettings"))->isVisible());

    const QSize minimum = m_window->minimumSizeHint();
    QVERIFY2(minimum.width() <= Laptop.width() && minimum.height() <= Laptop.height(),
             qPrintable(QStringLiteral("%1x%2").arg(minimum.width()).arg(minimum.height())));
    QCOMPARE(m_window->size(), size);
    reachEveryControl(m_window->findChild<QWidget *>(QStringLiteral("fModes")));
}

bool TestWindowFit::reachEveryControl(QWidget *area)
{
    bool reachedAny = false;
    const QList<QWidget *> controls = area->findChildren<QWidget *>();
    for (QWidget *control : controls) {
        if (!isControl(control))
            continue;
        if (!ventrixtest::openTabsAround(control)) {
            QTest::qFail(qPrintable(QStringLiteral("no tab shows ") + describe(control)), __FILE__,
                         __LINE__);
            return false;
        }
        // Hidden by the page itself (a button it does not offer now).
        if (!control->isVisibleTo(m_window.get()))
            continue;
        ventrixtest::scrollIntoView(control);
        if (!ventrixtest::inView(control, control->rect())) {
            QTest::qFail(qPrintable(QStringLiteral("out of reach: ") + describe(control)), __FILE__,
                         __LINE__);
            return false;
        }
        reachedAny = true;
    }
    return reachedAny;
}

void TestWindowFit::tabTitlesAreShownWhole_data()
{
    addPageRows({Laptop, QSize(1024, 768)});
}

void TestWindowFit::tabTitlesAreShownWhole()
{
    QFETCH(QString, button);
    QFETCH(QSize, size);
    m_window->resize(size);
    QWidget *page = ventrixtest::showPage(m_window.get(), button);

    const QList<QTabWidget *> tabWidgets = page->findChildren<QTabWidget *>();
    for (QTabWidget *tabWidget : tabWidgets) {
        QVERIFY(ventrixtest::openTabsAround(tabWidget));
        if (!tabWidget->isVisibleTo(m_window.get()))
            continue;
        QTabBar *bar = tabWidget->tabBar();
        for (int i = 0; i < bar->count(); ++i) {
            const QRect tab = bar->tabRect(i);
            const QString title = QStringLiteral("%1 \"%2\" %3,%4 %5x%6 in %7x%8")
                                          .arg(tabWidget->objectName(), bar->tabText(i))
                                          .arg(tab.x())
                                          .arg(tab.y())
                                          .arg(tab.width())
                                          .arg(tab.height())
                                          .arg(bar->width())
                                          .arg(bar->height());
            // Not pushed behind the tab bar's scroll arrows nor out of the window, and wide
            // enough for the title unelided.
            QVERIFY2(bar->rect().contains(tab), qPrintable(title));
            ventrixtest::scrollIntoView(bar, tab);
            QVERIFY2(ventrixtest::inView(bar, tab), qPrintable(title));
            QVERIFY2(tab.width() > bar->fontMetrics().horizontalAdvance(bar->tabText(i)),
                     qPrintable(title));
        }
    }
}

VENTRIX_TEST_MAIN(TestWindowFit)
#include "tst_windowfit.moc"
