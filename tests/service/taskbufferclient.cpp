/*
 * Sends commands as numbered tasks and picks each result out of the asynchronous frames by its
 * task number. add() wraps a command and send() passes it on, either as an encoded frame over the
 * link or straight into a session of this process; receive() gathers frames from the same side
 * into m_asyncFrames. waitFor() searches that list until the result is there or time runs out, so
 * tasks may be added together and awaited in another order.
 */
#include "taskbufferclient.h"

#include "qtkit/bcd.h"
#include "vorncore/frclientsession.h"
#include "vornframe/frprotocol.h"
#include "vornframe/frwire.h"

#include <QDeadlineTimer>
#include <QIODevice>
#include <QTest>

namespace {

constexpr quint8 LAST_ID = 222;

// Counts 1 to 222 and then starts again at 1; 0 is not given out. Frames and tasks have separate
// counters.
quint8 nextId(quint8 &counter)
{
    counter = counter >= LAST_ID ? 1 : counter + 1;
    return counter;
}

} // namespace

int TaskBufferClient::Result::code() const
{
    // Returns -1 when nothing came, or when the answer is too short or does not begin with "U".
    if (!received || answer.size() < 2 || answer.at(0) != 'U')
        return -1;
    return quint8(answer.at(1));
}

TaskBufferClient::TaskBufferClient(QIODevice *link)
    : m_link(link)
{ }

TaskBufferClient::TaskBufferClient()
    : m_session(std::make_unique<core::FrClientSession>())
{ }

TaskBufferClient::~TaskBufferClient() = default;

TaskBufferClient::Result TaskBufferClient::call(quint8 code, const QByteArray &parameters,
                                                int msecs)
{
    return waitFor(add(code, parameters), msecs);
}

quint8 TaskBufferClient::add(quint8 code, const QByteArray &parameters)
{
    const quint8 tid = nextId(m_taskId);
    QByteArray request;
    // The task number goes in third place, two zero bytes follow, then the command and its
    // parameters.
    request.append(char(0xC1)).append(char(0x02)).append(char(tid)).append(2, '\0');
    request.append(char(code)).append(parameters);
    send(request);
    return tid;
}

TaskBufferClient::Result TaskBufferClient::waitFor(quint8 taskId, int msecs)
{
    Result result;
    const QDeadlineTimer deadline(msecs);
    while (!deadline.hasExpired()) {
        receive();
        for (int i = 0; i < m_asyncFrames.size(); ++i) {
            const QByteArray data = m_asyncFrames.at(i).data;
            // Results of other tasks stay in the list for their own waitFor().
            if (data.size() < 2 || quint8(data.at(1)) != taskId)
                continue;
            m_asyncFrames.removeAt(i);
            result.received = true;
            result.error = quint8(data.at(0)) == FrAsync::Error;
            result.answer = data.mid(2);
            // Byte 0 told result from error and byte 1 the task; the acknowledgement names the
            // task again.
            send(QByteArray(1, char(FrTaskRequest::Acknowledge)) + char(taskId));
            return result;
        }
        QTest::qWait(5);
    }
    return result;
}

int TaskBufferClient::enterMode(quint8 mode, quint32 password)
{
    return call(0x56, QByteArray(1, char(mode)) + qtkit::BCD::int2bcd(password, 8)).code();
}

int TaskBufferClient::exitMode()
{
    return call(0x48).code();
}

QByteArray TaskBufferClient::state()
{
    const Result result = call(0x3F);
    // An empty array stands for no answer, an error or another marker.
    if (!result.received || result.error || !result.answer.startsWith('D'))
        return QByteArray();
    return result.answer.mid(1);
}

void TaskBufferClient::send(const QByteArray &data)
{
    const quint8 id = nextId(m_frameId);
    if (m_session) {
        // The buffer's own answers are not needed: results come on the asynchronous channel.
        m_session->handleFrame({id, data});
        return;
    }
    if (m_link)
        m_link->write(FrWire::encodeFrame(id, data));
}

void TaskBufferClient::receive()
{
    if (m_session) {
        for (const core::FrFrame &frame : m_session->takeAsyncFrames())
            m_asyncFrames.append({frame.id, frame.data});
        return;
    }
    if (!m_link)
        return;
    m_link->waitForReadyRead(5);
    for (const FrFrameDecoder::Frame &frame : m_decoder.feed(m_link->readAll())) {
        if (frame.id == FrWire::AsyncFrameId)
            m_asyncFrames.append(frame);
    }
}
