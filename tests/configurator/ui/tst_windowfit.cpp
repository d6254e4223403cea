// The main window on a laptop's screen, maximised as a window manager gives it, with the font
// sizes laptops' desktops use: the mode buttons, the connect controls and every button of the
// page shown are in view without scrolling, no text is cut, only the parts that cannot fit scroll
// on their own, every control can be brought into view, and tab titles are shown whole.

#include "support/cuttexts.h"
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
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

namespace {

// A small laptop's screen, and the ventrix window maximised on it as a window manager gives
// it: the screen less the title bar and the thin borders that some managers keep.
constexpr QSize Laptop(1280, 720);
const QMargins Frame(2, 30, 2, 2);
// The font that Qt gives a program on a desktop without font settings of its own (as on
// the screenshots' display); the offscreen platform's own is larger than any desktop's.
constexpr int UsualPoints = 9;

// A laptop's screen with the font its desktop uses.
struct Desktop
{
    QSize screen;
    int points;
};

const QList<Desktop> &laptops()
{
    static const QList<Desktop> desktops {
            {Laptop, UsualPoints}, {Laptop, 10}, {QSize(1366, 768), 11}};
    return desktops;
}

// As the platform gives it to every widget that sets none of its own.
void useDesktopFont(int points)
{
    QApplication::setFont(QFont(QStringLiteral("Sans Serif"), points));
}

QSize maximisedOn(const QSize &screen)
{
    return screen.shrunkBy(Frame);
}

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

// Whether all of widget is on its window as it is now, nothing scrolled: no widget around
// it, a scroll area's viewport included, cuts any of it off.
bool wholeInView(const QWidget *widget)
{
    QRect shown = widget->rect();
    for (const QWidget *outer = widget->parentWidget(); outer; outer = outer->parentWidget()) {
        shown &= QRect(widget->mapFrom(outer, QPoint()), outer->size());
        if (outer->isWindow())
            break;
    }
    return shown == widget->rect();
}

} // namespace

class TestWindowFit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void pageIsInViewWithoutScrolling_data();
    void pageIsInViewWithoutScrolling();
    void noTextIsCut_data();
    void noTextIsCut();
    void minimumSizeFitsALaptopWithEveryPage_data();
    void minimumSizeFitsALaptopWithEveryPage();
    void everyControlCanBeReached_data();
    void everyControlCanBeReached();
    void tabTitlesAreShownWhole_data();
    void tabTitlesAreShownWhole();
    void modeColumnFitsInTheFiscalServerMode_data();
    void modeColumnFitsInTheFiscalServerMode();

private:
    // Rows of each page on each screen.
    static void addPageRows(const QList<QSize> &screens);
    // Rows of each page in each operating mode that the mode box shows differently, on each
    // laptop.
    static void addModeRows();
    // A new window of that size; in the fiscal-server mode the operating-mode box shows
    // the fiscal server's account too.
    void openWindow(const QSize &size, bool fiscalServerMode);
    // A maximised window on the row's laptop with its font, in the row's mode and on the
    // row's page, which it returns; null when the window could not be opened.
    QWidget *showRowsPage();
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
    useDesktopFont(UsualPoints);
    openWindow(maximisedOn(Laptop), false);
}

void TestWindowFit::cleanup()
{
    m_window.reset();
    QFile::remove(ZunderConfig().servicesQueuePath());
}

void TestWindowFit::addPageRows(const QList<QSize> &screens)
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QSize>("screen");
    for (const QSize size : screens) {
        for (const QString &button : ventrixtest::modeButtonNames()) {
            QTest::addRow("%s %dx%d", qPrintable(button), size.width(), size.height())
                    << button << size;
        }
    }
}

void TestWindowFit::addModeRows()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("fiscalServerMode");
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<int>("points");
    for (const Desktop &laptop : laptops()) {
        for (const bool fiscalServerMode : {false, true}) {
            for (const QString &button : ventrixtest::modeButtonNames()) {
                QTest::addRow("%s%s %dx%d %dpt", qPrintable(button),
                              fiscalServerMode ? " fiscal server" : "", laptop.screen.width(),
                              laptop.screen.height(), laptop.points)
                        << button << fiscalServerMode << laptop.screen << laptop.points;
            }
        }
    }
}

void TestWindowFit::openWindow(const QSize &size, bool fiscalServerMode)
{
    m_window.reset();
    const QString queue = ZunderConfig().servicesQueuePath();
    QFile::remove(queue);
    if (fiscalServerMode) {
        QVERIFY(QDir().mkpath(QFileInfo(queue).absolutePath()));
        QVERIFY(QFile::copy(QStringLiteral(":/srv/linux_fsrv.queue"), queue));
    }
    m_window = std::make_unique<MainWindow>(nullptr);
    m_window->resize(size);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QCOMPARE(m_window->findChild<QWidget *>(QStringLiteral("gbFsSettings"))->isVisible(),
             fiscalServerMode);
}

QWidget *TestWindowFit::showRowsPage()
{
    QFETCH(QString, button);
    QFETCH(bool, fiscalServerMode);
    QFETCH(QSize, screen);
    QFETCH(int, points);
    useDesktopFont(points);
    openWindow(maximisedOn(screen), fiscalServerMode);
    if (QTest::currentTestFailed())
        return nullptr;
    return ventrixtest::showPage(m_window.get(), button);
}

void TestWindowFit::pageIsInViewWithoutScrolling_data()
{
    addModeRows();
}

void TestWindowFit::pageIsInViewWithoutScrolling()
{
    QWidget *page = showRowsPage();
    if (!page)
        return;
    QFETCH(QSize, screen);
    QCOMPARE(m_window->size(), maximisedOn(screen));

    // The page as a whole does not scroll.
    for (QWidget *outer = page->parentWidget(); outer != m_window.get();
         outer = outer->parentWidget()) {
        if (auto *area = qobject_cast<QAbstractScrollArea *>(outer)) {
            QVERIFY2(!area->horizontalScrollBar()->isVisible()
                             && !area->verticalScrollBar()->isVisible(),
                     qPrintable(QStringLiteral("the page scrolls in ") + area->objectName()));
        }
    }

    // How to get to the pages and to the register, and how the register is run: the mode
    // box may scroll what it holds below its choice of mode, nothing else of the column.
    QList<QWidget *> column;
    for (const QString &name : ventrixtest::modeButtonNames())
        column << m_window->findChild<QWidget *>(name);
    for (const char *name : {"rbInvalid", "rbBase", "rbFiscSrv", "lService", "lePassword",
                             "tbConnect", "tbDisconnect"})
        column << m_window->findChild<QWidget *>(QLatin1String(name));
    const auto strip = m_window->findChild<QWidget *>(QStringLiteral("wSrvCtrl"))
                               ->findChildren<QAbstractButton *>();
    for (QAbstractButton *stripButton : strip)
        column << stripButton;
    for (QWidget *widget : qAsConst(column)) {
        QVERIFY(widget);
        QVERIFY2(widget->isVisible() && wholeInView(widget), qPrintable(describe(widget)));
    }

    // Every button of the page, on whichever of its tabs.
    const QList<QAbstractButton *> buttons = page->findChildren<QAbstractButton *>();
    for (QAbstractButton *pageButton : buttons) {
        if (!isControl(pageButton))
            continue;
        QVERIFY2(ventrixtest::openTabsAround(pageButton), qPrintable(describe(pageButton)));
        if (!pageButton->isVisibleTo(m_window.get()))
            continue;
        QVERIFY2(wholeInView(pageButton), qPrintable(describe(pageButton)));
    }
}

void TestWindowFit::noTextIsCut_data()
{
    addModeRows();
}

void TestWindowFit::noTextIsCut()
{
    QWidget *page = showRowsPage();
    if (!page)
        return;

    QList<QWidget *> widgets
            = m_window->findChild<QWidget *>(QStringLiteral("fModes"))->findChildren<QWidget *>();
    widgets += page->findChildren<QWidget *>();
    QStringList cut;
    for (QWidget *widget : qAsConst(widgets)) {
        const QWidget *parent = widget->parentWidget();
        // A spin box's or combo box's own parts.
        if (qobject_cast<const QAbstractSpinBox *>(parent)
            || qobject_cast<const QComboBox *>(parent))
            continue;
        QVERIFY2(ventrixtest::openTabsAround(widget), qPrintable(describe(widget)));
        if (!widget->isVisibleTo(m_window.get()))
            continue;
        for (const QString &text : ventrixtest::cutTexts(widget))
            cut << QStringLiteral("%1: \"%2\"").arg(describe(widget), text);
    }
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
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
    const QSize room = maximisedOn(Laptop);
    QVERIFY2(minimum.width() <= room.width() && minimum.height() <= room.height(),
             qPrintable(QStringLiteral("%1x%2").arg(minimum.width()).arg(minimum.height())));
    // The page did not widen the window.
    QCOMPARE(m_window->size(), room);
}

void TestWindowFit::everyControlCanBeReached_data()
{
    addPageRows({Laptop, QSize(1024, 768)});
}

void TestWindowFit::everyControlCanBeReached()
{
    QFETCH(QString, button);
    QFETCH(QSize, screen);
    m_window->resize(maximisedOn(screen));
    QWidget *page = ventrixtest::showPage(m_window.get(), button);
    QCOMPARE(m_window->size(), maximisedOn(screen));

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
    QTest::addColumn<QSize>("screen");
    QTest::newRow("1280x720") << Laptop;
    QTest::newRow("1024x768") << QSize(1024, 768);
}

void TestWindowFit::modeColumnFitsInTheFiscalServerMode()
{
    QFETCH(QSize, screen);
    openWindow(maximisedOn(screen), true);
    if (QTest::currentTestFailed())
        return;

    const QSize minimum = m_window->minimumSizeHint();
    const QSize room = maximisedOn(Laptop);
    QVERIFY2(minimum.width() <= room.width() && minimum.height() <= room.height(),
             qPrintable(QStringLiteral("%1x%2").arg(minimum.width()).arg(minimum.height())));
    QCOMPARE(m_window->size(), maximisedOn(screen));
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
    QFETCH(QSize, screen);
    m_window->resize(maximisedOn(screen));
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
