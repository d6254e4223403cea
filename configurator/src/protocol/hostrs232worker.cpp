/*
 * Opens the configured serial port, turns its bytes into frames and hands each whole frame to
 * deliverAnswer. A start either opens the port or leaves a timer running that starts the worker
 * again. Bytes go from readyRead through a codec that shares m_decoder, so a frame may arrive over
 * several calls. Handlers of the emitted signals may stop or restart the worker, so m_port and
 * m_reopenTimer are cleared before their objects are shut down, and the read loop checks m_port
 * anew on each pass.
 */
#include "protocol/hostrs232worker.h"
#include "protocol/protocoltimings.h"

#include "settings/frportsettings.h"

#include "vornframe/pvorn31.h"

#include "qtkit/sysutils.h"

#include <QDebug>
#include <QMetaEnum>
#include <QSerialPort>
#include <QTimer>

namespace {

// Works only for enums known to Qt's meta-object system, and gives null for a value that the enum
// does not declare.
template<typename Enum>
const char *enumName(Enum value)
{
    return QMetaEnum::fromType<Enum>().valueToKey(value);
}

LinkFailure::Kind failureKind(QSerialPort::SerialPortError error)
{
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        return LinkFailure::PortMissing;
    // Qt says so for a port that another program has locked or holds exclusively, too.
    case QSerialPort::PermissionError:
    case QSerialPort::OpenError:
        return LinkFailure::PortBusy;
    default:
        return LinkFailure::Other;
    }
}

} // namespace

HostRs232Worker::HostRs232Worker(QObject *parent)
    : FrHostWorker(parent)
    , m_reopenIntervalMs(ProtocolTimings::current().reopenIntervalMs)
{ }

HostRs232Worker::~HostRs232Worker()
{
    // A virtual call in a destructor stays in this class, so this is the worker's own doStop.
    // Objects it hands to deleteLater are still children and go with the worker at the latest.
    doStop();
}

bool HostRs232Worker::doStart()
{
    // Also drops the timer whose timeout led here through restart, so each timer fires at most
    // once and a further failure makes a new one.
    doStop();
    if (createPort())
        return true;
    m_reopenTimer = new QTimer(this);
    connect(m_reopenTimer, &QTimer::timeout, this, &HostRs232Worker::restart);
    m_reopenTimer->start(m_reopenIntervalMs);
    // True here too: the start counts as done although the port is not open, since the timer goes
    // on trying.
    return true;
}

QString HostRs232Worker::place() const
{
    // Taken from the settings rather than from m_port, so there is a name to report while no port
    // is open.
    return FrPortSettings().portName();
}

void HostRs232Worker::restart()
{
    doStart();
}

bool HostRs232Worker::createPort()
{
    const FrPortSettings settings;
    closePort();
    const QString portName = settings.portName();
    qtkit::SysUtils::unlockPort(portName, false);

    m_port = new QSerialPort(portName, this);
    qDebug() << "PORT" << portName;
    if (!m_port->open(QIODevice::ReadWrite)) {
        Q_EMIT connectState(false);
        qCritical() << "PORT" << portName << "NOT OPENED:" << m_port->errorString();
        // Takes the reason out of the port while it still exists: closePort clears m_port. The
        // port is closed before linkFailed goes out, so its handlers find none.
        const LinkFailure failure(failureKind(m_port->error()), portName);
        closePort();
        Q_EMIT linkFailed(failure);
        return false;
    }

    m_port->clear();
    m_port->clearError();
    m_port->setBaudRate(qint32(settings.baudRate()));
    m_port->setDataBits(QSerialPort::DataBits(settings.dataBits()));
    m_port->setStopBits(QSerialPort::StopBits(settings.stopBits()));
    m_port->setParity(QSerialPort::Parity(settings.parity()));
    m_port->setFlowControl(QSerialPort::FlowControl(settings.flowControl()));
    // 0 means no limit to Qt, so unread bytes are not held back.
    m_port->setReadBufferSize(0);
    // Cleared a second time because bytes that came in before the line settings were applied may
    // be misread.
    m_port->clear();
    m_port->clearError();
    qDebug() << "PORT" << portName << m_port->baudRate() << enumName(m_port->dataBits())
             << enumName(m_port->stopBits()) << enumName(m_port->parity())
             << enumName(m_port->flowControl()) << m_port->errorString()
             << (m_port->isOpen() ? "true" : "false");

    connect(m_port, &QSerialPort::readyRead, this, &HostRs232Worker::readyRead);
    // Half a frame from an earlier opening must not be joined to the first bytes of this one.
    // Decoder and flag are reset before portOpened, whose handlers may already use the link.
    m_decoder = FrFrameDecoder();
    m_firstFrame = true;
    Q_EMIT portOpened();
    return true;
}

void HostRs232Worker::readyRead()
{
    qDebug() << "READY_READ_HANDLER";
    PVorn31 codec(m_port, &m_decoder);
    // The handlers called below may close the port, which makes m_port null and ends the loop.
    while (m_port && m_port->bytesAvailable() > 0) {
        quint8 id = 0;
        QByteArray data;
        // No whole frame yet: what has arrived of it stays in m_decoder for the next pass or the
        // next readyRead.
        if (!codec.readData(id, data))
            continue;
        // Opening a serial port does not show that a register is there, so the link is reported up
        // by the first frame that decodes, once per opening and before that frame is delivered.
        if (m_firstFrame) {
            m_firstFrame = false;
            Q_EMIT connectState(true);
        }
        if (!deliverAnswer(id, data))
            return;
    }
}

void HostRs232Worker::sendCommand(quint8 id, QByteArray cmdData)
{
    // A codec without a decoder is enough for writing; the answer comes back through readyRead.
    PVorn31(m_port).sendCommand(id, cmdData);
}

// Port and timer go through deleteLater: either may be the sender of the signal whose
// handler closes it.
void HostRs232Worker::closePort()
{
    if (QSerialPort *port = m_port) {
        // Cleared first, and signals blocked before close, so that nothing reacts to a port that
        // is being given up.
        m_port = nullptr;
        port->blockSignals(true);
        port->close();
        port->deleteLater();
    }
}

bool HostRs232Worker::doStop()
{
    // With neither port nor timer this does nothing, so doStart and the destructor call it without
    // checking.
    closePort();
    if (QTimer *timer = m_reopenTimer) {
        m_reopenTimer = nullptr;
        timer->blockSignals(true);
        timer->stop();
        timer->deleteLater();
    }
    return true;
}
