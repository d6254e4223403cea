/*
 * Points ALLUSERSPROFILE at a temporary folder and creates the settings folder in it before
 * putting a FullDisk there, since a mount needs an existing folder.
 */
#include "support/fulldiskprofile.h"

#include <QDebug>
#include <QDir>
#include <QFile>

FullDiskProfile::FullDiskProfile()
{
    m_environment.set("ALLUSERSPROFILE", QFile::encodeName(m_dir.path()));
    const QString settings = m_dir.filePath(QStringLiteral("TELVO/.config"));
    QDir().mkpath(settings);
    m_disk = std::make_unique<FullDisk>(settings);
    if (!m_disk->isMounted())
        qInfo() << "tmpfs not allowed here: injected failures";
}

FullDiskProfile::~FullDiskProfile()
{
    m_disk.reset();
}
