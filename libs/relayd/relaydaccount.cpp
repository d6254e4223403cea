#include "relayd/relaydaccount.h"

#include "qtkit/fileconfighelper.h"

#include <QDebug>
#include <QFile>
#include <QMutex>
#include <QSet>

#include <sys/stat.h>

namespace bus {

namespace {

// Two short lines; anything longer is not an account file.
constexpr qint64 MaxFileSize = 4096;

// Every connection reads the file on each connect, so the same problem would be
// logged again and again.
void warnOnce(const QString &path, const QString &problem)
{
    static QMutex mutex;
    static QSet<QString> reported;
    QMutexLocker locker(&mutex);
    const QString key = path + QLatin1Char('\n') + problem;
    if (reported.contains(key))
        return;
    reported.insert(key);
    qWarning().noquote() << problem.arg(path);
}

} // namespace

RelaydAccount RelaydAccount::fromEnvironment()
{
    const QString path = qEnvironmentVariable("RELAYD_ACCOUNT_FILE");
    return fromFile(path.isEmpty() ? defaultFilePath() : path);
}

QString RelaydAccount::defaultFilePath()
{
    return qtkit::FileConfigHelper::allUsersProfile()
           + QStringLiteral("/TELVO/.config/relayd.account");
}

RelaydAccount RelaydAccount::fromFile(const QString &path)
{
    RelaydAccount account;
    struct stat status
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) {
        warnOnce(path,
                 QStringLiteral("The bus is not authenticated: there is no account file %1, so "
                                "this program connects without an account"));
        return account;
    }
    if (status.st_mode & (S_IRWXG | S_IRWXO)) {
        warnOnce(path,
                 QStringLiteral("The bus account file %1 is open to other accounts of this "
                                "computer (it must be readable by its owner only, mode 0600); "
                                "it is not used"));
        return account;
    }
    QFile file(path);
    if (!S_ISREG(status.st_mode) || status.st_size > MaxFileSize
        || !file.open(QIODevice::ReadOnly)) {
        warnOnce(path, QStringLiteral("The bus account file %1 cannot be read; it is not used"));
        return account;
    }
    QString user;
    QString password;
    const QList<QByteArray> lines = file.read(MaxFileSize).split('\n');
    for (QByteArray line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        const int equals = line.indexOf('=');
        if (equals < 0)
            continue;
        const QByteArray key = line.left(equals).trimmed();
        if (key == "user")
            user = QString::fromUtf8(line.mid(equals + 1).trimmed());
        else if (key == "password")
            password = QString::fromUtf8(line.mid(equals + 1));
    }
    if (user.isEmpty() || password.isEmpty()) {
        warnOnce(path, QStringLiteral("The bus account file %1 has no \"user=\" and \"password=\" "
                                      "line; it is not used"));
        return account;
    }
    account.m_user = user;
    account.m_password = password;
    return account;
}

} // namespace bus
