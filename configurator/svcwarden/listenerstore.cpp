/*
 * Keeps a program's listening sockets open across its runs. For each run, open() makes a socket
 * pair, passed() lists the sockets together with the program's end, started() drops the warden's
 * copy of that end, and the notifier lets receive() take each set until ended() collects the last
 * one. passed() returns the descriptor numbers themselves, not duplicates, so it has to be called
 * between open() and started(), and the store goes on owning what it keeps.
 */
#include "svcwarden/listenerstore.h"

#include "svcwarden/programaccount.h"

#include "qtkit/listenerhandover.h"

#include <QDebug>
#include <QSocketNotifier>

#include <cerrno>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using qtkit::ListenerHandOver;

namespace svcwarden {

namespace {

void closeAll(const std::vector<int> &descriptors)
{
    for (const int fd : descriptors)
        ::close(fd);
}

// Whether both descriptors stand for the same socket.
bool sameSocket(int one, int other)
{
    // Two descriptors of one socket have different numbers but share device and inode. If either
    // cannot be examined, they count as different.
    struct stat first = {};
    struct stat second = {};
    return ::fstat(one, &first) == 0 && ::fstat(other, &second) == 0
           && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

} // namespace

ListenerStore::ListenerStore(const QString &name, const QString &heldName,
                             const std::vector<int> &held, QObject *parent)
    : QObject(parent)
    , m_name(name)
    , m_heldName(heldName)
    , m_held(held)
{ }

ListenerStore::~ListenerStore()
{
    closeHandOver();
    started();
    closeAll(m_kept);
}

bool ListenerStore::open(uid_t owner, QString *error)
{
    // Ends left from an earlier run are closed first, or their numbers would be overwritten and
    // leak. Both calls do nothing when there is no end.
    closeHandOver();
    started();
    if (owner != m_owner && !m_kept.empty()) {
        qInfo().noquote() << QStringLiteral("%1 runs as %2 now: the listening sockets that its "
                                            "runs as %3 handed over are closed")
                                     .arg(m_name, ProgramAccount::describe(owner),
                                          ProgramAccount::describe(m_owner));
        closeAll(m_kept);
        m_kept.clear();
        // With the count at zero, the new account's first set is logged even if it is as large as
        // the old one.
        m_handed = 0;
    }
    m_owner = owner;
    // Sequenced packets: one message is one whole set, never a part of one.
    int ends[2];
    // Non-blocking, so that receive() can read until nothing is left without stalling the warden.
    // Close-on-exec keeps both ends out of other programs; the copy that dup2 makes in the child
    // lacks the flag and survives.
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends) != 0) {
        *error = qt_error_string(errno);
        return false;
    }
    m_wardenEnd = ends[0];
    m_programEnd = ends[1];
    m_notifier = new QSocketNotifier(m_wardenEnd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ListenerStore::receive);
    return true;
}

// While the warden held a copy of the program's end, its own end would never report that the other
// side has closed.
void ListenerStore::started()
{
    if (m_programEnd >= 0)
        ::close(m_programEnd);
    m_programEnd = -1;
}

void ListenerStore::ended()
{
    // A set sent just before the program ended may still be queued with the notifier not yet run;
    // closing first would lose it.
    receive();
    closeHandOver();
}

qtkit::SocketActivation::Passed ListenerStore::passed() const
{
    qtkit::SocketActivation::Passed sockets;
    // Names and descriptors must stay in the same order. Two held sockets and one kept give two
    // held names and then the kept one; the child finds them at 3, 4 and 5, and the hand-over end
    // at 6.
    sockets.descriptors = m_held;
    sockets.descriptors.insert(sockets.descriptors.end(), m_kept.cbegin(), m_kept.cend());
    for (size_t i = 0; i < m_held.size(); ++i)
        sockets.names << m_heldName;
    for (size_t i = 0; i < m_kept.size(); ++i)
        sockets.names << QString::fromLatin1(qtkit::SocketActivation::KeptName);
    sockets.handOver = m_programEnd;
    return sockets;
}

void ListenerStore::closeHandOver()
{
    // The notifier goes before the descriptor, so that it does not watch a closed number, which
    // the system may give to another file.
    delete m_notifier;
    if (m_wardenEnd >= 0)
        ::close(m_wardenEnd);
    m_wardenEnd = -1;
}

void ListenerStore::receive()
{
    // Each turn takes one message. A refused one does not end the loop, so of several waiting sets
    // the last acceptable one stays.
    while (m_wardenEnd >= 0) {
        std::vector<int> descriptors;
        switch (ListenerHandOver::receive(m_wardenEnd, &descriptors)) {
        case ListenerHandOver::Received::Nothing:
            return;
        case ListenerHandOver::Received::Closed:
            // The program's run is over; what it handed stays kept.
            closeHandOver();
            return;
        case ListenerHandOver::Received::TooMany:
            qWarning().noquote() << QStringLiteral("%1 handed more than %2 sockets to keep; none "
                                                   "of them is kept")
                                            .arg(m_name)
                                            .arg(ListenerHandOver::MaxSockets);
            break;
        case ListenerHandOver::Received::NotListening:
            qWarning().noquote() << QStringLiteral("%1 handed something else than listening "
                                                   "stream sockets to keep; none of them is kept")
                                            .arg(m_name);
            break;
        case ListenerHandOver::Received::Set:
            replace(std::move(descriptors));
            break;
        }
    }
}

// Takes over the descriptors: each is either closed here or ends up in m_kept. If 3 are handed and
// 1 of them is held already, m_handed is 3 and 2 are kept.
void ListenerStore::replace(std::vector<int> descriptors)
{
    // A program hands the same set at each start: said when it changes.
    if (int(descriptors.size()) != m_handed)
        qInfo().noquote() << QStringLiteral("%1 handed %2 listening sockets, which are kept "
                                            "while svcwarden runs and passed to its next start")
                                     .arg(m_name)
                                     .arg(descriptors.size());
    m_handed = int(descriptors.size());
    // systemd's sockets, which the program serves too, are held already.
    std::vector<int> kept;
    for (const int fd : descriptors) {
        bool held = false;
        for (const int systemds : m_held)
            held = held || sameSocket(fd, systemds);
        if (held)
            ::close(fd);
        else
            kept.push_back(fd);
    }
    // A socket that is in both the old and the new set keeps listening, since the new descriptor
    // still refers to it when the old one is closed.
    closeAll(m_kept);
    m_kept = std::move(kept);
}

} // namespace svcwarden
