/*
 * Makes writes fail for want of room or rights, by one of two ways chosen once in the constructor.
 * If the tmpfs could be mounted, a filler file or a remount brings about the real error; otherwise
 * the hook of DurableFile is given the matching errno. makeRoom takes back both kinds of failure,
 * and a command that fails leaves its text in m_error.
 */
#include "support/fulldisk.h"

#include "qtkit/durablefile.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <cerrno>

namespace {

constexpr int WaitMs = 10000;

} // namespace

FullDisk::FullDisk(const QString &folder)
    : m_folder(QDir(folder).absolutePath())
    , m_filler(QDir(folder).absoluteFilePath(QStringLiteral(".filler")))
{
    m_mounted = run(QStringLiteral("mount"),
                    {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                     QStringLiteral("size=256k,mode=0755"), QStringLiteral("tmpfs"), m_folder});
}

FullDisk::~FullDisk()
{
    qtkit::DurableFile::setWriteFailureForTest(0);
    // The lazy unmount detaches the folder even while files on it are still open.
    if (m_mounted)
        run(QStringLiteral("umount"), {QStringLiteral("-l"), m_folder});
}

bool FullDisk::fill(qint64 roomLeft)
{
    if (!m_mounted) {
        qtkit::DurableFile::setWriteFailureForTest(ENOSPC);
        return true;
    }
    QFile filler(m_filler);
    // Unbuffered, so that write itself reports the full disk, which is what ends the loops below.
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        m_error = filler.errorString();
        return false;
    }
    const QByteArray block(4096, 'x');
    while (filler.write(block) > 0) { }
    // Not even a byte more: the last, partial block too.
    while (filler.write(block.left(1)) > 0) { }
    // Shortening the filler frees whole pages only. With pages of 4096 bytes, a filler of 200704
    // and roomLeft 5000, 195704 bytes remain, which still need 48 of the 49 pages: 4096 bytes come
    // free. qMax keeps the size from going below 0.
    if (roomLeft > 0 && !filler.resize(qMax(filler.size() - roomLeft, qint64(0)))) {
        m_error = filler.errorString();
        return false;
    }
    return true;
}

bool FullDisk::makeReadOnly()
{
    if (!m_mounted) {
        qtkit::DurableFile::setWriteFailureForTest(EROFS);
        return true;
    }
    return run(QStringLiteral("mount"),
               {QStringLiteral("-o"), QStringLiteral("remount,ro"), m_folder});
}

bool FullDisk::makeRoom()
{
    qtkit::DurableFile::setWriteFailureForTest(0);
    if (!m_mounted)
        return true;
    // Must come before the removal, which a read-only disk would refuse.
    if (!run(QStringLiteral("mount"),
             {QStringLiteral("-o"), QStringLiteral("remount,rw"), m_folder}))
        return false;
    QFile::remove(m_filler);
    return true;
}

bool FullDisk::run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // waitForFinished is also false when the program could not be started, so a missing mount
    // command counts as a failure.
    if (!process.waitForFinished(WaitMs) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        m_error = QStringLiteral("%1 %2: %3")
                          .arg(program, arguments.join(QLatin1Char(' ')),
                               QString::fromLocal8Bit(process.readAllStandardError()));
        return false;
    }
    return true;
}
