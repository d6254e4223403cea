#include "support/fulldiskprofile.h"

#include <QDebug>
#include <QDir>
#include <QFile>

FullDiskProfile::FullDiskProfile()
    : m_previous(qgetenv("ALLUSERSPROFILE"))
    , m_hadPrevious(qEnvironmentVariableIsSet("ALLUSERSPROFILE"))
{
    qputenv("ALLUSERSPROFILE", QFile::encodeName(m_dir.path()));
    const QString settings = m_dir.filePath(QStringLiteral("TELVO/.config"));
    QDir().mkpath(settings);
    m_disk = std::make_unique<FullDisk>(settings);
    if (!m_disk->isMounted())
        qInfo() << "tmpfs not allowed here: injected failures";
}

FullDiskProfile::~FullDiskProfile()
{
    m_disk.reset();
    if (m_hadPrevious)
        qputenv("ALLUSERSPROFILE", m_previous);
    else
        qunsetenv("ALLUSERSPROFILE");
}
