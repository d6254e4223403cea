#pragma once

#include "vorncore/clientplaces.h"

#include "qtkit/abstractworker.h"
#include "qtkit/keptlisteners.h"

#include <QHostAddress>
#include <QList>
#include <QPointer>

#include <memory>
#include <vector>

class QSocketNotifier;
class QTcpServer;
class QTimer;

namespace core {

// Serves TCP clients of the register on the port of table 2 (row 1, field 91), read
// when the worker starts: clients of this computer only, or from the network as well
// when table 2 says so. On this computer only, it listens on both loopback addresses,
// 127.0.0.1 and ::1, since "localhost" may lead a client to either: a port left free on one
// of them would be another account's to take, and the clients that reach it would be that
// account's. It takes ::1 also while the computer has no such address yet, so that the port
// is the register's there once it comes; a computer without IPv6 at all has no ::1. An
// address whose port another program holds is reported and tried again.
//
// Where the system holds the port for it (systemd's socket units, see
// qtkit::RegisterSocketUnits, passed on by the services manager), it serves the system's
// sockets and never listens on the port by itself: a socket of its own would keep the
// system's unit of a new setting out of the port, since the kernel lets only sockets of one
// account share it. When they do not hold what table 2 asks for (another port, or every
// address), it serves what they hold and says in its log which unit the computer's
// administrator starts; when they hold more (the old port, or every address while only this
// computer is to be served), it serves what table 2 asks for and says which units may go.
// A socket of more addresses than the register's is served, and a client that reaches it at
// another address is closed at once.
//
// Under a services manager that only keeps listening sockets (see qtkit::KeptListeners) it
// takes the sockets that the manager kept from its last run for its addresses and port,
// listens where they do not reach, and hands the sockets it serves back to the manager, so
// that its port stays taken while it is not running. Where they hold part of an address
// (the loopback addresses only, while table 2 asks for every address), the register serves
// those and says that the rest waits for the manager: it cannot listen beside them. The
// passed sockets it does not serve (the old port's, after a change of the port) are handed
// back with its own until it listens on every address it should, so that no port is free in
// between.
class HostTcpWorker : public qtkit::AbstractWorker
{
    Q_OBJECT
public:
    static constexpr int DefaultRetryIntervalMs = 5000;
    // How long accepting rests when a client cannot be taken (no file descriptors left).
    static constexpr int AcceptPauseMs = 1000;
    // A shop's register serves a few point-of-sale programs and the configurator. A client
    // beyond this many at once is closed as it comes, so that connections, idle or not and
    // whoever makes them, never take the descriptors the service's own work needs (its
    // checks, the server, the bus, its log). While they are all taken, a client of an
    // account that holds fewer of them than the one that holds the most takes the place of
    // that one's quietest client: one account's connections never keep another's
    // point-of-sale program out. The clients of this computer whose account the kernel
    // cannot name count as one account, and so do all clients of other computers.
    static constexpr int MaxClients = 32;
    // What a client's socket takes from the network before it is read: a client that
    // floods is read in passes of this size, between which the other clients are served.
    static constexpr qint64 ClientReadBufferSize = 64 * 1024;
    // For tests.
    static void setRetryIntervalMs(int msecs);

    explicit HostTcpWorker(QObject *parent = nullptr);
    ~HostTcpWorker() override;

    bool doStart() override;
    bool doStop() override;

Q_SIGNALS:
    // A client queued a task: the task worker need not wait for its next poll.
    void taskQueued();

public Q_SLOTS:
    // A task is finished: its client learns it on the asynchronous channel.
    void taskProcessed(quint8 taskId);

private Q_SLOTS:
    void listenAgain();

private:
    // A socket served.
    struct Listener;
    enum class Outcome {
        Listening,
        // Sockets the services manager passed for the register hold part of the address
        // at its port, and nobody can listen beside them: they are served instead.
        HeldForUs,
        // Tried again later.
        Waiting,
    };

    void serveWhatTheSystemHolds(const std::vector<qtkit::KeptListeners::Socket> &passed);
    // Listens where it does not yet; whether what it serves changed.
    bool listen();
    Outcome listenOn(const QHostAddress &address);
    // how: for the log.
    void addListener(int fd, const QString &how);
    bool isServed(const QHostAddress &address) const;
    // Says once who holds the port when another program listens on it.
    void reportListenFailure(const QHostAddress &address, int errorNumber);
    // False when it was told already.
    bool reportOnce(const QHostAddress &address);
    void handOverListeners();
    void closeListeners();
    void acceptClients(Listener *listener);
    // Whether a client that reached this address is the register's.
    bool isWanted(const QHostAddress &local) const;
    void restAccepting(QSocketNotifier *notifier, int errorNumber);
    void serve(int descriptor, const QString &account);
    // Closes the client that gives its place up to a client of account (see ClientPlaces);
    // false when none does.
    bool makeRoomFor(const QString &account);
    void closeOverTheBound(int descriptor, const QString &peer);

    std::vector<std::unique_ptr<Listener>> m_listeners;
    // Sockets of another port that the services manager passed: handed back to it until
    // the register listens everywhere it should.
    std::vector<int> m_passed;
    quint16 m_port = 0;
    // Table 2's network option.
    bool m_network = false;
    // The addresses to serve clients on; QHostAddress::Any for every address (AnyIPv4 on a
    // computer without IPv6).
    QList<QHostAddress> m_addresses;
    // The addresses whose failure has been told, until they are served.
    QList<QHostAddress> m_reported;
    QPointer<QTimer> m_retryTimer;
    // Owns the clients' sockets, and through them their links and tasks.
    QPointer<QObject> m_clients;
    // The clients served, by their sockets, and whose they are (see PeerAccount).
    ClientPlaces m_places {MaxClients};
    bool m_acceptFailureReported = false;
    // A flood is told of once, not client by client, until a client is taken again.
    bool m_overTheBoundReported = false;
    // So are clients at addresses that are not the register's, until one of its own comes.
    bool m_elsewhereReported = false;
};

} // namespace core
