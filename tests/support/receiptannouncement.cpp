#include "support/receiptannouncement.h"

#include <QDebug>
#include <QLocalSocket>

namespace {

// The listener is a program on this computer: it answers at once or not at all.
constexpr int WaitMs = 2000;

} // namespace

bool announceReceiptFile(const QString &serverName, const QString &path)
{
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(WaitMs)) {
        qWarning().noquote() << "Nobody to tell of the receipt picture" << path << "on"
                             << serverName << ":" << socket.errorString();
        return false;
    }
    socket.write(path.toUtf8());
    const bool written = socket.waitForBytesWritten(WaitMs);
    if (!written)
        qWarning().noquote() << "The receipt picture" << path << "was not announced on"
                             << serverName << ":" << socket.errorString();
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(WaitMs);
    return written;
}
