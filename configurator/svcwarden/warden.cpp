#include "svcwarden/warden.h"

#include "svcwarden/programsupervisor.h"
#include "svcwarden/servicequeue.h"

#include "qtsolutions/servicepresence.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

namespace svcwarden {

Warden::Warden(const QString &queuePath, const QStringList &folders, QObject *parent)
    : QObject(parent)
    , m_queuePath(QFileInfo(queuePath).absoluteFilePath())
    , m_presence(std::make_unique<ServicePresence>(QFileInfo(m_queuePath).absolutePath()))
    , m_supervisor(new ProgramSupervisor(folders, this))
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(SETTLE_MS);
    connect(&m_settle, &QTimer::timeout, this, &Warden::reload);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, &m_settle, qOverload<>(&QTimer::start));
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, &m_settle,
            qOverload<>(&QTimer::start));
}

Warden::~Warden()
{
    stop();
}

void Warden::start()
{
    qInfo().noquote() << "The services queue is" << m_queuePath;
    reload();
    // After the first reload, which makes the folder.
    QString error;
    if (!m_presence->hold(&error))
        qWarning().noquote() << QStringLiteral("svcwarden cannot announce itself in %1: %2; the "
                                               "configurator will not know that it runs")
                                        .arg(QFileInfo(m_queuePath).absolutePath(), error);
}

void Warden::stop()
{
    m_settle.stop();
    m_watcher.disconnect(&m_settle);
    m_supervisor->stopAll();
}

void Warden::reload()
{
    watch();
    ServiceQueue queue;
    if (!QFileInfo::exists(m_queuePath)) {
        qWarning().noquote() << QStringLiteral("There is no services queue %1; nothing runs "
                                               "until there is one")
                                        .arg(m_queuePath);
    } else {
        QString error;
        if (!queue.read(m_queuePath, &error)) {
            qWarning().noquote() << QStringLiteral("The services queue %1 is not used: %2; "
                                                   "what runs stays as it was")
                                            .arg(m_queuePath, error);
            return;
        }
    }
    m_supervisor->run(queue);
}

void Warden::watch()
{
    // The folder tells of a queue made or replaced; the file, of one written in place.
    const QString folder = QFileInfo(m_queuePath).absolutePath();
    if (!QDir().mkpath(folder))
        qWarning().noquote() << "The services queue's folder" << folder << "cannot be made";
    if (!m_watcher.directories().contains(folder))
        m_watcher.addPath(folder);
    if (QFileInfo::exists(m_queuePath) && !m_watcher.files().contains(m_queuePath))
        m_watcher.addPath(m_queuePath);
}

} // namespace svcwarden
