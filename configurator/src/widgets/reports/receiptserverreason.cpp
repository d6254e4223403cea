/*
 * Turns error codes and account numbers into translated sentences that the page can show.
 * folderText() picks a sentence by the failure's problem and, where the system gave an error
 * number, ends it with the text from systemError(). socketText() does the same for socket errors,
 * and foreignProfileText() compares the running account with the profile folder's owner. Nothing
 * is stored between calls, and a code without wording of its own still gets a general sentence or
 * its number.
 */
#include "widgets/reports/receiptserverreason.h"

#include "settings/profileowner.h"

#include "qtkit/useraccount.h"

#include <cerrno>

QString ReceiptServerReason::folderText(const qtkit::RuntimeFolder::Failure &failure)
{
    using Problem = qtkit::RuntimeFolder::Problem;
    // There is no default branch, so a compiler that checks enum switches can point out a new
    // Problem without a sentence; at run time such a value falls through to the general text at
    // the end.
    switch (failure.problem) {
    case Problem::None:
        return QString();
    case Problem::NoAccount:
        return tr("учётной записи %1 нет в базе пользователей")
                .arg(qtkit::UserAccount::loginOf(failure.owner));
    case Problem::HomeUnreachable:
        // Both values go into one arg() call, which fills the places in a single pass, so a "%2"
        // inside the folder's path is not taken for a place to fill.
        return tr("домашняя папка %1 недоступна: %2")
                .arg(failure.place, systemError(failure.error));
    case Problem::HomeForeign:
        return tr("домашняя папка %1 принадлежит учётной записи %2")
                .arg(failure.place, qtkit::UserAccount::loginOf(failure.owner));
    case Problem::HomeOpenToOthers:
        return tr("в домашнюю папку %1 могут писать другие учётные записи").arg(failure.place);
    case Problem::FolderUnreachable:
        return tr("папку %1 не удаётся создать или открыть: %2")
                .arg(failure.place, systemError(failure.error));
    case Problem::NotAFolder:
        return tr("на месте папки %1 стоит ссылка или файл").arg(failure.place);
    case Problem::FolderForeign:
        return tr("папка %1 принадлежит учётной записи %2")
                .arg(failure.place, qtkit::UserAccount::loginOf(failure.owner));
    case Problem::FolderNotTightened:
        return tr("папка %1 открыта другим учётным записям, и закрыть её не удаётся: %2")
                .arg(failure.place, systemError(failure.error));
    }
    return tr("папка недоступна");
}

QString ReceiptServerReason::socketText(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::SocketAccessError:
        return tr("нет прав доступа");
    case QAbstractSocket::AddressInUseError:
        return tr("имя уже занято");
    // Qt's "name error": the path is too long for a socket, or a folder on it is missing.
    case QAbstractSocket::HostNotFoundError:
        return tr("имя не подходит для сокета: путь слишком длинный или его папки нет");
    case QAbstractSocket::SocketResourceError:
        return tr("системе не хватает ресурсов");
    case QAbstractSocket::UnknownSocketError:
        return tr("неизвестная ошибка сокета");
    default:
        break;
    }
    // The number keeps rarer errors apart: ConnectionRefusedError, whose value is 0, gives "ошибка
    // сокета номер 0".
    return tr("ошибка сокета номер %1").arg(int(error));
}

QString ReceiptServerReason::foreignProfileText(uid_t self)
{
    const std::optional<uid_t> owner = ProfileOwner::find();
    // An unknown owner is ruled out before it is dereferenced, and gives the same empty text as a
    // matching one.
    if (!owner || *owner == self)
        return QString();
    return tr("Конфигуратор запущен от имени учётной записи %1, а папка профиля %2 "
              "принадлежит учётной записи %3. Чеки, которые печатают программы %3 (служба "
              "печати), показывает конфигуратор, запущенный от имени %3; сюда придут только "
              "чеки программ учётной записи %1.")
            .arg(qtkit::UserAccount::loginOf(self), ProfileOwner::folder(),
                 qtkit::UserAccount::loginOf(*owner));
}

QString ReceiptServerReason::systemError(int error)
{
    // These texts are only the tail of a sentence about a folder, after a colon; "её" and "к ней"
    // agree with "папка" and would not fit another noun.
    switch (error) {
    case EACCES:
    case EPERM:
        return tr("нет прав доступа");
    case ENOENT:
        return tr("её нет");
    case ENOTDIR:
        return tr("на пути к ней стоит не папка");
    case ELOOP:
        return tr("на пути к ней слишком много ссылок");
    case EROFS:
        return tr("диск открыт только для чтения");
    case ENOSPC:
    case EDQUOT:
        return tr("на диске нет места");
    }
    return tr("ошибка системы номер %1").arg(error);
}
