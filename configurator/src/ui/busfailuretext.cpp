/*
 * Turns a bus failure code into a message for the user, made of a headline and, where there is
 * something to do, a piece of advice. Both parts choose by the same code, so a new failure needs a
 * case in each switch, and in isMissingAccess() if the accounts script cures it.
 */
#include "ui/busfailuretext.h"

QString BusFailureText::text(bus::RelaydFailure failure, const QString &login)
{
    const QString what = headline(failure, login);
    const QString todo = advice(failure, login);
    // Joins with a blank only when there is advice, so BadAddress gives its headline alone and
    // None stays empty.
    return todo.isEmpty() ? what : what + QLatin1Char(' ') + todo;
}

QString BusFailureText::headline(bus::RelaydFailure failure, const QString &login)
{
    using bus::RelaydFailure;
    switch (failure) {
    case RelaydFailure::None:
        return QString();
    case RelaydFailure::BadAddress:
        return tr("Шина сообщений недоступна: её адрес в переменной RELAYD_ADDRESS задан неверно.");
    case RelaydFailure::NoBroker:
        return tr("Шина сообщений недоступна: брокер (служба mosquitto) не запущен.");
    case RelaydFailure::OldBroker:
        return tr("Шина сообщений недоступна: брокер (служба mosquitto) запущен, но слишком стар "
                  "и не знает MQTT 5.");
    case RelaydFailure::NotInGroup:
        return tr("Нет доступа к шине сообщений: пользователь %1 уже в группе брокера, но этот "
                  "сеанс начат раньше.")
                .arg(login);
    case RelaydFailure::NoSocketAccess:
        return tr("Нет доступа к шине сообщений: пользователь %1 не в группе брокера.").arg(login);
    // These two share the text below the switch, which is also what a code without a case of its
    // own would get.
    case RelaydFailure::NoAccount:
    case RelaydFailure::LoginRefused:
        break;
    }
    return tr("Брокер шины сообщений не принимает пользователя %1: у него нет действующей "
              "учётной записи брокера.")
            .arg(login);
}

QString BusFailureText::advice(bus::RelaydFailure failure, const QString &login)
{
    using bus::RelaydFailure;
    switch (failure) {
    case RelaydFailure::None:
    case RelaydFailure::BadAddress:
        return QString();
    case RelaydFailure::NoBroker:
        return tr("Запустите его: sudo systemctl start mosquitto.");
    case RelaydFailure::OldBroker:
        return tr("Установите mosquitto 1.6 или новее: sudo apt-get install mosquitto.");
    case RelaydFailure::NotInGroup:
        return tr("Выйдите из системы и войдите снова.");
    case RelaydFailure::NoSocketAccess:
        // The order matters: a session takes its groups at login, so logging in again helps only
        // after the access has been granted.
        return accessAdvice(login) + QLatin1Char(' ')
               + tr("Затем выйдите из системы и войдите снова.");
    case RelaydFailure::NoAccount:
    case RelaydFailure::LoginRefused:
        break;
    }
    return accessAdvice(login);
}

bool BusFailureText::isMissingAccess(bus::RelaydFailure failure)
{
    using bus::RelaydFailure;
    // NotInGroup is left out because that account is in the group already and just needs a new
    // session.
    return failure == RelaydFailure::NoSocketAccess || failure == RelaydFailure::NoAccount
           || failure == RelaydFailure::LoginRefused;
}

// For the login "kassa" the first command ends in "relayd-accounts kassa:kassa". Both values go
// into one arg() call, so a percent sign in the login or the path is not taken for a placeholder.
QString BusFailureText::accessAdvice(const QString &login)
{
    // The account named after the login is the one its programs find by themselves.
    return tr("Доступ к шине сообщений пользователю %1 даёт администратор компьютера "
              "командами sudo %2 %1:%1 и sudo systemctl reload mosquitto.")
            .arg(login,
                 QCoreApplication::applicationDirPath() + QStringLiteral("/relayd-accounts"));
}
