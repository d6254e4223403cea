/*
 * Passes bytes from the device through the frame decoder to the session and writes the session's
 * answers back. Finished tasks go out the same way, after each read and whenever the owner asks.
 * Setting a device reads nothing by itself, so the owner calls readAvailable afterwards for bytes
 * already waiting.
 */
#include "vorncore/hostlink.h"

#include "vornframe/frlogmask.h"
#include "vornframe/pvorn31.h"

#include "qtkit/loggermanager.h"

#include <QDebug>
#include <QIODevice>

namespace core {

HostLink::HostLink(QObject *parent)
    : QObject(parent)
{ }

void HostLink::setDevice(QIODevice *device)
{
    if (m_device)
        disconnect(m_device, nullptr, this, nullptr);
    // Otherwise the new device's first bytes would be taken as the rest of the old frame.
    if (m_decoder.inFrame())
        m_decoder.abandon();
    m_device = device;
    if (m_device)
        connect(m_device, &QIODevice::readyRead, this, &HostLink::readAvailable);
}

void HostLink::announceFinished()
{
    for (const FrFrame &frame : m_session.takeAsyncFrames())
        send(frame);
}

void HostLink::readAvailable()
{
    // The device is checked again each round because sending an answer can make the owner take it
    // away.
    while (m_device && m_device->isOpen() && m_device->bytesAvailable() > 0) {
        const QByteArray bytes = m_device->readAll();
        for (const FrFrameDecoder::Frame &frame : m_decoder.feed(bytes)) {
            if (LoggerManager::isDebugEnabled())
                qDebug().noquote()
                        << "<< FRAME ID=" << frame.id << logbinary(FrLogMask::maskData(frame.data));
            for (const FrFrame &answer : m_session.handleFrame({frame.id, frame.data}))
                send(answer);
        }
    }
    // One signal at most per call, however many tasks the frames queued.
    if (m_session.takeTaskQueued())
        Q_EMIT taskQueued();
    // A command refused on arrival is finished at once.
    announceFinished();
}

void HostLink::send(const FrFrame &frame)
{
    if (!m_device || !m_device->isOpen())
        return;
    PVorn31(m_device).sendCommand(frame.id, frame.data, frame.secretFrom);
    // Checked after the write, so the frame that passes 1048576 bytes is already queued.
    if (m_device->bytesToWrite() > MaxUnsentBytes) {
        qWarning() << "Register client dropped: it does not take its answers,"
                   << m_device->bytesToWrite() << "bytes wait to be sent to it";
        Q_EMIT overloaded();
    }
}

} // namespace core
