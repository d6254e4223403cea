/*
 * Searches /proc for processes whose command line names a link inside the folder, and kills those
 * that the same search finds.
 */
#include "support/nullmodemrelays.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <signal.h>

QList<qint64> nullModemRelaysIn(const QString &folder)
{
    // The closing slash keeps "/tmp/a" from matching the links of "/tmp/ab".
    const QByteArray option
            = QFile::encodeName(QStringLiteral("link=") + folder + QLatin1Char('/'));
    QList<qint64> pids;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
        // A process that ended since the listing cannot be opened and is skipped.
        if (number && cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(option))
            pids << pid;
    }
    return pids;
}

void killNullModemRelaysIn(const QString &folder)
{
    for (const qint64 pid : nullModemRelaysIn(folder))
        ::kill(pid_t(pid), SIGKILL);
}
