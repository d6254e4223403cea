#pragma once

#include <QObject>

class QSocketNotifier;

namespace qtkit {

// Turns SIGTERM and SIGINT into a Qt signal delivered by the event loop, so that a
// program ends its loop and stops in order instead of dying inside a handler.
// One watcher per process.
class TermSignalWatcher : public QObject
{
    Q_OBJECT
public:
    explicit TermSignalWatcher(QObject *parent = nullptr);
    ~TermSignalWatcher() override;

    // False when the pipe or a handler could not be set up; the default handlers stay.
    bool isActive() const { return m_notifier != nullptr; }

Q_SIGNALS:
    void terminationRequested(int signalNumber);

private:
    void readSignals();

    QSocketNotifier *m_notifier = nullptr;
};

} // namespace qtkit
