#include "vorncore/hostrs232worker.h"

#include "vorncore/hostlink.h"
#include "vorncore/hostrssettingsimp.h"

#include <QDebug>
#include <QTimer>

#include <atomic>

namespace core {

namespace {

std::atomic<int> retryIntervalMs {HostRs232Worker::DefaultRetryIntervalMs};

} // namespace

void HostRs232Worker::setRetryIntervalMs(int msecs)
{
    retryIntervalMs = msecs;
}

HostRs232Worker::HostRs232Worker(HostRsSettingsImp *settings, QObject *parent)
    : qtkit::AbstractWorker(parent)
    , m_settings(settings)
    , m_link(new HostLink(this))
{
    connect(m_link, &HostLink::taskQueued, this, &HostRs232Worker::taskQueued);
    // A line that does not carry the answers away is opened again later, without them.
    connect(m_link, &HostLink::overloaded, this, &HostRs232Worker::reopenLater);
}

HostRs232Worker::~HostRs232Worker()
{
    doStop();
}

bool HostRs232Worker::doStart()
{
    doStop();
    m_retryTimer = new QTimer(this);
    m_retryTimer->setSingleShot(true);
    connect(m_retryTimer, &QTimer::timeout, this, &HostRs232Worker::openPort);
    openPort();
    return true;
}

bool HostRs232Worker::doStop()
{
    delete m_retryTimer;
    closePort();
    return true;
}

void HostRs232Worker::taskProcessed(quint8)
{
    m_link->announceFinished();
}

void HostRs232Worker::openPort()
{
    closePort();
    const qtkit::Rs232PortSettings settings
            = m_settings ? m_settings->hostSettings().portSettings() : qtkit::Rs232PortSettings();
    if (settings.portName().isEmpty()) {
        qInfo() << "No serial port for register clients";
        return;
    }

    m_port = new QSerialPort(this);
    settings.applyTo(*m_port);
    if (!m_port->open(QIODevice::ReadWrite)) {
        if (m_reportedPort != settings.portName()) {
            qCritical() << "Serial port" << settings.portName()
                        << "for register clients cannot be opened:" << m_port->errorString()
                        << "- trying again";
            m_reportedPort = settings.portName();
        }
        closePort();
        if (m_retryTimer)
            m_retryTimer->start(retryIntervalMs);
        return;
    }
    m_reportedPort.clear();
    m_port->clear();
    connect(m_port, &QSerialPort::errorOccurred, this, &HostRs232Worker::portFailed);
    m_link->setDevice(m_port);
    m_link->readAvailable();
    // Only now: what a client sends before the buffers are cleared is lost.
    qInfo() << "Register clients served on serial port" << settings.portName() << "at"
            << settings.baudRate() << "baud";
}

void HostRs232Worker::portFailed(QSerialPort::SerialPortError error)
{
    // A port that went away, or that was hung up (a read that finds the end of the
    // line): the port stays readable for ever, so that leaving it open would spin on
    // its reads. Other errors pass.
    if ((error != QSerialPort::ResourceError && error != QSerialPort::ReadError) || !m_port)
        return;
    qCritical() << "Serial port" << m_port->portName()
                << "for register clients failed:" << m_port->errorString() << "- opening it again";
    m_reportedPort = m_port->portName();
    reopenLater();
}

void HostRs232Worker::reopenLater()
{
    closePort();
    if (m_retryTimer)
        m_retryTimer->start(retryIntervalMs);
}

void HostRs232Worker::closePort()
{
    m_link->setDevice(nullptr);
    if (!m_port)
        return;
    m_port->blockSignals(true);
    m_port->close();
    // Not deleted at once: its own signal may be what brought us here.
    m_port->deleteLater();
    m_port = nullptr;
}

} // namespace core
