#pragma once

#include "qtkit/socketactivation.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <vector>

#include <sys/types.h>

class QSocketNotifier;

namespace svcwarden {

// The listening sockets of one program of the queue: those that systemd passed to the
// warden for it, which the warden holds as long as it runs and never closes, and those that
// the program hands over (see qtkit::KeptListeners), which the warden keeps as long as it
// runs, also while the queue does not run the program (another operating mode): so that
// between two runs of the program no other account can take its ports, and the clients
// that connect meanwhile wait in their backlog. Each start of the program gets both. A set
// handed over replaces what was kept; a set that holds anything else than listening stream
// sockets, or more than qtkit::ListenerHandOver::MaxSockets, is refused whole and what was
// kept stays. What a run handed over is its account's: a run of another account does not
// get it (a program of the first account may hold a copy and take the clients of the
// second), and it goes.
class ListenerStore : public QObject
{
    Q_OBJECT
public:
    // name: the program's, for the log; held: what systemd passed for it, under the name
    // systemd gave them.
    ListenerStore(const QString &name, const QString &heldName, const std::vector<int> &held,
                  QObject *parent = nullptr);
    ~ListenerStore() override;

    // A hand-over socket for the program's next run, which runs as owner, whose end for the
    // program passed() carries; false, with the reason in error, when there can be none.
    bool open(uid_t owner, QString *error);
    // The program has its end now (or did not start): the warden's copy goes.
    void started();
    // The program's run is over: what it handed last is taken, what it hands afterwards
    // not.
    void ended();

    // What the program's next start is passed: systemd's sockets under their name, then
    // those kept under qtkit::SocketActivation::KeptName, and its end of the hand-over socket.
    qtkit::SocketActivation::Passed passed() const;

private:
    void receive();
    void closeHandOver();
    void replace(std::vector<int> descriptors);

    QString m_name;
    QString m_heldName;
    std::vector<int> m_held;
    int m_wardenEnd = -1;
    int m_programEnd = -1;
    QPointer<QSocketNotifier> m_notifier;
    std::vector<int> m_kept;
    // The account of the runs whose sets are kept.
    uid_t m_owner = uid_t(-1);
    // How many the last set held, systemd's included.
    int m_handed = 0;
};

} // namespace svcwarden
