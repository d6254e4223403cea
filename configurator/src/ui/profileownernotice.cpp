#include "ui/profileownernotice.h"

#include "settings/profileowner.h"
#include "ui/busfailuretext.h"

#include "qtkit/useraccount.h"

#include <QDir>

QString ProfileOwnerNotice::text(const QString &folder, uid_t account)
{
    if (account == 0)
        return QString();
    const std::optional<uid_t> owner = ProfileOwner::of(folder);
    if (!owner || *owner == account)
        return QString();
    return tr("Папка настроек %1 принадлежит пользователю %2: настройки кассы и журнал в ней "
              "доступны только ему.")
                   .arg(QDir::toNativeSeparators(folder), qtkit::UserAccount::loginOf(*owner))
           + QLatin1Char(' ') + BusFailureText::accessAdvice(qtkit::UserAccount::loginOf(account))
           + QLatin1Char(' ') + tr("Затем выйдите из системы и войдите снова.");
}
