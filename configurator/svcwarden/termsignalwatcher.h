#pragma once

#include <QObject>

class QSocketNotifier;

namespace svcwarden {

// Turns SIGTERM and SIGINT into a Qt signal delivered by the event loop, so that the
// manager stops its programs in order instead of dying inside a handler and leaving them
// behind. One watcher per process.
class TermSignalWatcher : public QObject
{
    Q_OBJECT
public:
    explicit TermSignalWatcher(QObject *parent = nullptr);
    ~TermSignalWatcher() override;

    // False when the pipe or a handler could not be set up; the default handlers stay.
    bool isActive() const { return m_notifier != nullptr; }

signals:
    void terminationRequested();

private:
    void readSignals();

    QSocketNotifier *m_notifier = nullptr;
};

} // namespace svcwarden
