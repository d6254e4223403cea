#include "ui/busfailuretext.h"

QString BusFailureText::text(bus::RelaydFailure failure, const QString &login)
{
    using bus::RelaydFailure;
    switch (failure) {
    case RelaydFailure::None:
        return QString();
    case RelaydFailure::BadAddress:
        return tr("Шина сообщений недоступна: её адрес в переменной RELAYD_ADDRESS задан неверно.");
    case RelaydFailure::NoBroker:
        return tr("Шина сообщений недоступна: брокер (служба mosquitto) не запущен. Запустите "
                  "его: sudo systemctl start mosquitto.");
    case RelaydFailure::NotInGroup:
        return tr("Нет доступа к шине сообщений: пользователь %1 уже в группе брокера, но этот "
                  "сеанс начат раньше. Выйдите из системы и войдите снова.")
                .arg(login);
    case RelaydFailure::NoSocketAccess:
        return tr("Нет доступа к шине сообщений: пользователь %1 не в группе брокера. Выполните "
                  "от его имени sudo deploy/relayd-accounts, затем выйдите из системы и войдите "
                  "снова.")
                .arg(login);
    case RelaydFailure::NoAccount:
    case RelaydFailure::LoginRefused:
        break;
    }
    return tr("Брокер шины сообщений не принимает пользователя %1: для него не выполнен сценарий "
              "учётных записей. Выполните от его имени sudo deploy/relayd-accounts и "
              "перезапустите брокер: sudo systemctl restart mosquitto.")
            .arg(login);
}
