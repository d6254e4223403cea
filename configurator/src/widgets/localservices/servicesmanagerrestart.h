#pragma once

#include <QCoreApplication>
#include <QString>

#include <memory>

class QtServiceController;
class QWidget;

// The services manager "svcwarden" restarted so that the services it runs take new
// settings or a new queue. What counts is the state the manager reports afterwards, not
// what the stop and start requests returned. A svcwarden that the system's services manager
// did not start (by hand, or on a computer without one) is left alone: it follows its queue
// at once, and the system's manager can neither stop nor start it.
class ServicesManagerRestart
{
    Q_DECLARE_TR_FUNCTIONS(ServicesManagerRestart)
public:
    static const QString SERVICE_NAME;
    // Where a running svcwarden announces itself: its queue's folder.
    static QString presenceFolder();

    ServicesManagerRestart();
    ~ServicesManagerRestart();
    ServicesManagerRestart(const ServicesManagerRestart &) = delete;
    ServicesManagerRestart &operator=(const ServicesManagerRestart &) = delete;

    // While the manager runs, asks the user whether to restart it, in the asking page's
    // words (translated in its own context); true on Yes.
    bool ask(QWidget *parent, const QString &title, const QString &question);
    // Waits at most the controller's polls for the manager to stop.
    void stop();
    // Also when the stop did not take: a stop still under way must not leave the
    // services down. Nothing to do for a svcwarden that ask() found running outside the
    // manager.
    void start();
    // What the user must know when the restart did not take place; empty when it did.
    QString problem() const;

private:
    std::unique_ptr<QtServiceController> m_controller;
    bool m_notStopped = false;
    bool m_notStarted = false;
    bool m_runsOutside = false;
};
