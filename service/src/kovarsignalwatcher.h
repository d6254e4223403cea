#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM and SIGINT into a Qt signal delivered by the event loop, so that the
// service ends its loop and stops in order instead of dying inside a handler.
// One watcher per process.
class KovarSignalWatcher : public QObject
{
    Q_OBJECT
public:
    explicit KovarSignalWatcher(QObject *parent = nullptr);
    ~KovarSignalWatcher() override;

    // False when the pipe or a handler could not be set up; the default handlers stay.
    bool isActive() const { return m_notifier != nullptr; }

signals:
    void terminationRequested(int signalNumber);

private:
    void readSignals();

    QSocketNotifier *m_notifier = nullptr;
};
