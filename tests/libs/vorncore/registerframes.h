#pragma once

// What the vorncore tests send and expect on the register link, built the way the
// configurator builds its task-buffer requests.

#include "vornframe/frframedecoder.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QtTest>

#include <functional>

inline QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Add request: C1, flags 02, task id, two zero bytes, command code, parameters.
inline QByteArray addRequest(quint8 tid, quint8 code, const QByteArray &parameters = QByteArray())
{
    return QByteArray("\xC1\x02", 2) + char(tid) + QByteArray(2, '\0') + char(code) + parameters;
}

// Acknowledge (C2) or result request (C3) of a task.
inline QByteArray taskRequest(quint8 kind, quint8 tid)
{
    return QByteArray(1, char(kind)) + char(tid);
}

// How long a test waits for a frame of the register link, or for the link to do what it is
// told: that ends the wait, which only turns a link that never does into a failure, also on
// a busy machine.
constexpr int LinkWaitMs = 30000;

// Collects the register's frames, answers and asynchronous ones alike, in the order
// they come, and hands them out by frame id.
class FrameInbox
{
public:
    // read returns the bytes that have come since it was last called. The wait keeps the
    // test thread's events going, where executor stand-ins run.
    QByteArray expect(quint8 id, const std::function<QByteArray()> &read, int msecs = LinkWaitMs)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < msecs) {
            for (int i = 0; i < m_frames.size(); ++i) {
                if (m_frames.at(i).id == id)
                    return m_frames.takeAt(i).data;
            }
            QTest::qWait(5);
            m_frames += m_decoder.feed(read());
        }
        return QByteArray("timeout");
    }

private:
    FrFrameDecoder m_decoder;
    QList<FrFrameDecoder::Frame> m_frames;
};
