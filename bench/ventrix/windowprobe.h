#pragma once

#include <QObject>

#include <functional>

class QWidget;

// Watches a program from inside for ventrix_cost: when the program's first top-level window
// is exposed it writes "shown <resident kB>" on stdout; then it has every page shown by the
// walk given, writes "pages <resident kB>" and ends the program. Message boxes and dialogs
// are closed as soon as they show.
class WindowProbe : public QObject
{
    Q_OBJECT
public:
    // walk shows the window's pages one after the other, each painted before the next.
    explicit WindowProbe(std::function<void(QWidget *window)> walk, QObject *parent = nullptr);

    // Lets the window paint what it now shows.
    static void settle();
    // The process's resident memory (VmRSS), in kB.
    static qint64 residentKb();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void walkPages(QWidget *window);

    std::function<void(QWidget *)> m_walk;
    bool m_shown = false;
};
