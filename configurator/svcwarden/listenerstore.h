#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <vector>

class QSocketNotifier;

namespace svcwarden {

// The listening sockets that one program of the queue hands to the warden, kept while the
// queue runs that program, so that between two of its runs (a crash, a kill, the wait before
// its next start) no other account can take its ports, and the clients that connect
// meanwhile wait in their backlog. The program hands them through its end of a hand-over
// socket that only it gets (see qtkit::KeptListeners), and gets them back at its next start.
// Only listening stream sockets are kept, at most MAX_KEPT; a set that holds anything else,
// or more, is refused whole and what was kept stays.
class ListenerStore : public QObject
{
    Q_OBJECT
public:
    static constexpr int MAX_KEPT = 16;

    // name: the program's, for the log.
    explicit ListenerStore(const QString &name, QObject *parent = nullptr);
    ~ListenerStore() override;

    // A hand-over socket for the program's next run, whose end for the program is
    // programEnd(); false, with the reason in error, when there can be none.
    bool open(QString *error);
    int programEnd() const { return m_programEnd; }
    // The program has its end now (or did not start): the warden's copy goes.
    void started();
    // The program's run is over: what it handed last is taken, what it hands afterwards
    // not.
    void ended();

    const std::vector<int> &kept() const { return m_kept; }

private:
    void receive();
    void closeHandOver();
    void replace(std::vector<int> descriptors);

    QString m_name;
    int m_wardenEnd = -1;
    int m_programEnd = -1;
    QPointer<QSocketNotifier> m_notifier;
    std::vector<int> m_kept;
};

} // namespace svcwarden
