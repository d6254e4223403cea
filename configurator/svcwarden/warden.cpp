#include "svcwarden/warden.h"

#include "svcwarden/programsupervisor.h"
#include "svcwarden/servicequeue.h"

#include "qtkit/dircreator.h"
#include "qtsolutions/servicepresence.h"

#include <QDebug>
#include <QFileInfo>

namespace svcwarden {

Warden::Warden(const QString &queuePath, const QStringList &folders,
               const QHash<QString, std::vector<int>> &held, QObject *parent)
    : QObject(parent)
    , m_queuePath(QFileInfo(queuePath).absoluteFilePath())
    , m_presence(std::make_unique<ServicePresence>(QFileInfo(m_queuePath).absolutePath()))
    , m_supervisor(new ProgramSupervisor(folders, held, this))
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
    announce();
    ServiceQueue queue;
    const bool missing = !QFileInfo::exists(m_queuePath);
    if (missing) {
        // A watched folder that is not the queue's own changes for all sorts of reasons.
        if (!m_queueMissing) {
            qWarning().noquote() << QStringLiteral("There is no services queue %1; nothing runs "
                                                   "until there is one")
                                            .arg(m_queuePath);
        }
    } else {
        QString error;
        if (!queue.read(m_queuePath, &error)) {
            qWarning().noquote() << QStringLiteral("The services queue %1 is not used: %2; "
                                                   "what runs stays as it was")
                                            .arg(m_queuePath, error);
            m_queueMissing = false;
            return;
        }
    }
    m_queueMissing = missing;
    m_supervisor->run(queue);
}

void Warden::watch()
{
    // The queue's folder is its owner's to make: one made here, by root, would keep the
    // desktop user who writes the queue out of it. Until it is there, the nearest folder
    // above it that is tells when it comes.
    const QString folder
            = qtkit::DirCreator::nearestExisting(QFileInfo(m_queuePath).absolutePath());
    const QStringList stale = m_watcher.directories();
    for (const QString &watched : stale) {
        if (watched != folder)
            m_watcher.removePath(watched);
    }
    if (!m_watcher.directories().contains(folder))
        m_watcher.addPath(folder);
    // The folder tells of a queue made or replaced; the file, of one written in place.
    if (QFileInfo::exists(m_queuePath) && !m_watcher.files().contains(m_queuePath))
        m_watcher.addPath(m_queuePath);
}

void Warden::announce()
{
    QString error;
    if (m_presence->hold(&error)) {
        m_announceFailure.clear();
        return;
    }
    if (error == m_announceFailure)
        return;
    m_announceFailure = error;
    qWarning().noquote() << QStringLiteral("svcwarden cannot announce itself in %1: %2; the "
                                           "configurator will not know that it runs")
                                    .arg(QFileInfo(m_queuePath).absolutePath(), error);
}

} // namespace svcwarden
