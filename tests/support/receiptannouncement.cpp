/*
 * Hands one path to a listening program as a blocking client: the name becomes a socket path, the
 * entry there is checked for its owner, then the path is written over a short connection. A
 * failure before the write ends the call with a log line. Each of the three waits can hold the
 * calling thread for up to WaitMs.
 */
#include "support/receiptannouncement.h"

#include "qtkit/runtimefolder.h"

#include <QDebug>
#include <QLocalSocket>

#include <sys/stat.h>

namespace {

// The listener is a program on this computer: it answers at once or not at all.
constexpr int WaitMs = 2000;

} // namespace

bool announceReceiptFile(const QString &serverName, const QString &path)
{
    QString error;
    const QString socketPath = qtkit::RuntimeFolder::filePath(serverName, &error);
    if (socketPath.isEmpty()) {
        qWarning().noquote() << "Nobody to tell of the receipt picture" << path << "on"
                             << serverName << ": this account has no runtime folder," << error;
        return false;
    }
    // Another account's listener is told nothing.
    QString why;
    // Only Foreign ends the call here; with other results the connection attempt below decides.
    if (qtkit::RuntimeFolder::entry(socketPath, S_IFSOCK, &why) == qtkit::RuntimeFolder::Foreign) {
        qWarning().noquote() << "The receipt picture" << path << "is not announced on" << socketPath
                             << ": it is not a socket of this account's," << why;
        return false;
    }
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(WaitMs)) {
        qWarning().noquote() << "Nobody to tell of the receipt picture" << path << "on"
                             << socketPath << ":" << socket.errorString();
        return false;
    }
    socket.write(path.toUtf8());
    // write() only queues the bytes, so this wait pushes them out without an event loop. True
    // means they left the socket's buffer, not that the listener has read them.
    const bool written = socket.waitForBytesWritten(WaitMs);
    if (!written)
        qWarning().noquote() << "The receipt picture" << path << "was not announced on"
                             << socketPath << ":" << socket.errorString();
    socket.disconnectFromServer();
    // The socket may be unconnected already, and waiting in that state only earns a warning from
    // Qt.
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(WaitMs);
    return written;
}
