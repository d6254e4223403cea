/*
 * Drives one measured run from inside the program's own event loop. The constructor installs an
 * application-wide event filter, so a QApplication must exist by then. The first exposed window
 * that belongs to a visible top-level widget sets m_shown, is reported and queues walkPages, which
 * settles, runs the caller's walk, reports again and quits. Meanwhile a timer rejects modal
 * dialogs, even while a nested event loop runs.
 */
#include "windowprobe.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFile>
#include <QTextStream>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

// Long enough for the window to paint a page.
constexpr int SettleMs = 100;
constexpr int DialogCheckMs = 50;

void report(const char *what)
{
    QTextStream out(stdout);
    // Qt::endl flushes, so a reader of the pipe can time the line as it is written.
    out << what << ' ' << WindowProbe::residentKb() << Qt::endl;
}

} // namespace

WindowProbe::WindowProbe(std::function<void(QWidget *)> walk, QObject *parent)
    : QObject(parent)
    , m_walk(std::move(walk))
{
    qApp->installEventFilter(this);
    // The pages reach no bus and no register here, and some say so in a message box: each
    // is closed, so that the walk goes on.
    auto *closer = new QTimer(this);
    connect(closer, &QTimer::timeout, this, [] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    closer->start(DialogCheckMs);
}

void WindowProbe::settle()
{
    QEventLoop loop;
    QTimer::singleShot(SettleMs, &loop, &QEventLoop::quit);
    loop.exec();
}

qint64 WindowProbe::residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // Ends on an empty read, as files in /proc report size 0. "VmRSS:  20480 kB" yields 20480.
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

bool WindowProbe::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_shown && event->type() == QEvent::Expose) {
        auto *window = qobject_cast<QWindow *>(watched);
        if (window && window->isExposed()) {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (widget->windowHandle() == window && widget->isVisible()) {
                    m_shown = true;
                    report("shown");
                    // Queued, so that the walk's nested event loops do not run inside the delivery
                    // of this event.
                    QTimer::singleShot(0, this, [this, widget] { walkPages(widget); });
                    break;
                }
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

void WindowProbe::walkPages(QWidget *window)
{
    settle();
    m_walk(window);
    report("pages");
    QCoreApplication::quit();
}
