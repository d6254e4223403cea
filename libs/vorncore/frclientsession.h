#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>

namespace core {

// A frame of the register link: its id and its unescaped data.
struct FrFrame
{
    quint8 id;
    QByteArray data;
    // Data from here on is a secret (a cashier's password read) and is not logged; -1: none.
    int secretFrom = -1;

    bool operator==(const FrFrame &other) const { return id == other.id && data == other.data; }
};

// The register's side of one client's link (a TCP connection or the serial line): it
// answers the client's task-buffer requests and announces the client's finished tasks
// on the asynchronous channel. Its tasks live in the process-wide task buffer and go
// with the session.
class FrClientSession
{
public:
    FrClientSession();
    ~FrClientSession();
    FrClientSession(const FrClientSession &) = delete;
    FrClientSession &operator=(const FrClientSession &) = delete;

    // The answer to one frame from the client; none for a frame without data.
    QList<FrFrame> handleFrame(const FrFrame &frame);
    // The client's tasks that finished since the last call, as frames of the
    // asynchronous channel, each task once.
    QList<FrFrame> takeAsyncFrames();
    // Whether a task was queued for execution since the last call.
    bool takeTaskQueued();

private:
    QByteArray addTask(const QByteArray &request);

    quint32 m_client;
    bool m_taskQueued = false;
    // The client's tasks whose result is a password.
    QSet<quint8> m_secretTasks;
};

} // namespace core
