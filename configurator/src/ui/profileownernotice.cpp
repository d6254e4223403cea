#include "ui/profileownernotice.h"

#include "qtkit/useraccount.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

QString ProfileOwnerNotice::text(const QString &folder, uid_t account)
{
    struct stat status = {};
    if (account == 0 || ::stat(QFile::encodeName(folder).constData(), &status) != 0
        || status.st_uid == account)
        return QString();
    const QString ownerName = qtkit::UserAccount::loginOf(status.st_uid);
    return tr("Папка настроек %1 принадлежит пользователю %2: настройки кассы, журнал и "
              "переводы в ней доступны только ему. Войдите в систему как %2, чтобы работать с "
              "кассой.")
            .arg(QDir::toNativeSeparators(folder), ownerName);
}
