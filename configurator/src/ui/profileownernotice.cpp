/*
 * Composes the notice about a profile folder that belongs to somebody else. Both text and headline
 * first ask foreignOwner, and an empty result there makes them return an empty string.
 */
#include "ui/profileownernotice.h"

#include "settings/profileowner.h"
#include "ui/busfailuretext.h"

#include "qtkit/useraccount.h"

#include <QDir>

QString ProfileOwnerNotice::text(const QString &folder, uid_t account)
{
    const std::optional<uid_t> owner = foreignOwner(folder, account);
    if (!owner)
        return QString();
    // Two accounts take part: the headline names the folder's owner, while the advice is given for
    // the login of account.
    return headline(folder, account) + QLatin1Char(' ')
           + tr("Настройки кассы и журнал в папке %1 доступны только ему.")
                     .arg(QDir::toNativeSeparators(folder))
           + QLatin1Char(' ') + BusFailureText::accessAdvice(qtkit::UserAccount::loginOf(account))
           + QLatin1Char(' ') + tr("Затем выйдите из системы и войдите снова.");
}

QString ProfileOwnerNotice::headline(const QString &folder, uid_t account)
{
    const std::optional<uid_t> owner = foreignOwner(folder, account);
    if (!owner)
        return QString();
    return tr("Нет доступа к шине сообщений: папка настроек принадлежит %1.")
            .arg(ownerName(*owner));
}

QString ProfileOwnerNotice::ownerName(uid_t owner)
{
    if (owner == 0)
        return tr("администратору компьютера (root)");
    return tr("пользователю %1").arg(qtkit::UserAccount::loginOf(owner));
}

std::optional<uid_t> ProfileOwnerNotice::foreignOwner(const QString &folder, uid_t account)
{
    // Root is let through before the folder's owner is even looked up.
    if (account == 0)
        return std::nullopt;
    const std::optional<uid_t> owner = ProfileOwner::of(folder);
    // With account 1001, a folder of user 1000 gives 1000; a folder of user 1001 gives nothing.
    if (!owner || *owner == account)
        return std::nullopt;
    return owner;
}
