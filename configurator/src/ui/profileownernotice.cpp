#include "ui/profileownernotice.h"

#include "settings/profileowner.h"

#include "qtkit/useraccount.h"

#include <QDir>

QString ProfileOwnerNotice::text(const QString &folder, uid_t account)
{
    if (account == 0)
        return QString();
    const std::optional<uid_t> owner = ProfileOwner::of(folder);
    if (!owner || *owner == account)
        return QString();
    const std::optional<qtkit::UserAccount> ownerAccount = qtkit::UserAccount::lookUp(*owner);
    const QString ownerName = ownerAccount ? ownerAccount->login() : QString::number(*owner);
    return tr("Папка настроек %1 принадлежит пользователю %2: настройки кассы, журнал и "
              "переводы в ней доступны только ему. Войдите в систему как %2, чтобы работать с "
              "кассой.")
            .arg(QDir::toNativeSeparators(folder), ownerName);
}
