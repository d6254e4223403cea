#include "vornframe/pvorn31.h"

#include "vornframe/frframedecoder.h"
#include "vornframe/frlogmask.h"
#include "vornframe/frprotocol.h"
#include "vornframe/frwire.h"

#include "qtkit/loggermanager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QSerialPort>
#include <QThread>

Q_LOGGING_CATEGORY(lcHost, "host")

namespace {

const char *const SendMarker = " >>------------------------------------------------ ";
const char *const AnswerMarker = " <<------------------------------------------------ ";

// A serial wait runs in short passes so that the worker thread's queued calls still run.
constexpr int SerialPassMinMs = 10;
constexpr int SerialPassMaxMs = 20;

} // namespace

PVorn31::PVorn31(QIODevice *device, FrFrameDecoder *decoder)
    : m_device(device)
    , m_decoder(decoder)
{ }

bool PVorn31::isOpen() const
{
    return m_device && m_device->isOpen();
}

bool PVorn31::sendCommand(quint8 id, const QByteArray &data, int secretFrom)
{
    if (data.size() > FrWire::MaxDataSize) {
        qWarning() << "FRAME NOT SENT: DATA OF" << data.size() << "BYTES, AT MOST"
                   << FrWire::MaxDataSize << "FIT IN A FRAME. ID=" << id;
        return false;
    }
    const QByteArray frame = FrWire::encodeFrame(id, data);
    if (LoggerManager::isDebugEnabled()) {
        const QByteArray logged = secretFrom < 0 ? FrLogMask::maskFrame(frame)
                                                 : FrLogMask::maskFrame(frame, secretFrom);
        qDebug().noquote() << SendMarker << logbinary(logged);
    }

    if (!isOpen())
        return false;
    auto *serialPort = qobject_cast<QSerialPort *>(m_device.data());
    if (!serialPort) {
        m_device->write(frame);
        return true;
    }
    for (const char byte : frame) {
        // The device may be closed or deleted by a call that runs while a serial write
        // waits; a byte for a missing device is skipped.
        if (!isOpen())
            continue;
        m_device->write(&byte, 1);
        serialPort->flush();
    }
    return true;
}

bool PVorn31::waitForData(int msecs)
{
    if (!m_device)
        return false;
    if (qobject_cast<QSerialPort *>(m_device.data()))
        return waitOnSerialPort(msecs);
    if (m_device->bytesAvailable() > 0)
        return true;
    if (m_device->waitForReadyRead(msecs))
        return true;
    return m_device && m_device->bytesAvailable() > 0;
}

bool PVorn31::waitOnSerialPort(int msecs)
{
    const int pause = qMin(msecs / 1000, SerialPassMaxMs);
    const int pass = qMax(pause, SerialPassMinMs);
    QElapsedTimer clock;
    clock.start();
    while (isOpen()) {
        if (m_device->bytesAvailable() > 0 || clock.elapsed() >= msecs)
            break;
        m_device->waitForReadyRead(pass);
        if (!m_device || m_device->bytesAvailable() > 0)
            break;
        if (pause > 0)
            QThread::msleep(ulong(pause));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents
                                        | QEventLoop::ExcludeSocketNotifiers);
    }
    return isOpen() && m_device->bytesAvailable() > 0;
}

bool PVorn31::readData(quint8 &id, QByteArray &data)
{
    data.clear();
    FrFrameDecoder ownDecoder;
    FrFrameDecoder &decoder = m_decoder ? *m_decoder : ownDecoder;
    id = decoder.inFrame() ? decoder.frameId() : 0;
    if (!isOpen()) {
        // The line went away in the middle of a frame.
        if (decoder.inFrame())
            decoder.abandon();
        return false;
    }
    // Only the bytes that are there: a register that sends slowly, or stops in the
    // middle of a frame, must not hold up the thread that reads it.
    char byte = 0;
    while (m_device->read(&byte, 1) == 1) {
        const FrFrameDecoder::Status status = decoder.push(quint8(byte));
        id = decoder.frameId();
        if (status == FrFrameDecoder::FrameReady) {
            data = decoder.data();
            return true;
        }
        // A frame broken by a start byte goes on with the frame that byte begins.
        if (status == FrFrameDecoder::FrameDropped && !decoder.inFrame())
            return false;
        if (!isOpen())
            return false;
    }
    return false;
}

bool PVorn31::processCmd(QByteArray &answer, quint8 &id, QByteArray *request)
{
    answer.clear();
    QByteArray data;
    if (!readData(id, data) || data.isEmpty())
        return false;

    const QByteArray logged = FrLogMask::maskData(data);
    qCDebug(lcHost).noquote() << SendMarker << "ID=" << id << logbinary(logged);
    qDebug() << "ID=" << id << logbinary(logged);

    const quint8 code = quint8(data.at(0));
    if (code < FrTaskRequest::Add || code > FrTaskRequest::AcknowledgeAndAdd) {
        answer = FrWire::encodeFrame(id, QByteArray());
        return false;
    }
    if (request)
        *request = data;
    return true;
}

void PVorn31::processCmd()
{
    qCDebug(lcHost) << "START";
    QByteArray answer;
    quint8 id = 0;
    processCmd(answer, id);
    qDebug() << logbinary(answer);
    if (!answer.isEmpty()) {
        qCDebug(lcHost).noquote() << AnswerMarker << logbinary(answer);
        qCDebug(lcHost) << "READY";
    }
}
