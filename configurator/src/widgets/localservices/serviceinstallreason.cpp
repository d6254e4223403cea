/*
 * Turns the outcome of an install run into the sentence the user reads. How the process ended is
 * looked at first, because an exit code means something only after a normal exit; then the code
 * picks the reason. An empty string stands for success, and no state is kept between calls.
 */
#include "widgets/localservices/serviceinstallreason.h"

#include "qtsolutions/serviceinstallcode.h"
#include "qtsolutions/serviceinstallresult.h"
#include "qtsolutions/servicetimings.h"

#include <QFileInfo>

namespace {

// Only marked for translation here; tr() looks it up at each use, so the text follows the language
// in force at that moment.
const char *const SeeTheLog
        = QT_TRANSLATE_NOOP("ServiceInstallReason", "Подробности записаны в журнал конфигуратора.");

} // namespace

QString ServiceInstallReason::text(const ServiceInstallResult &result, const QString &program)
{
    using End = BoundedProcess::End;
    switch (result.end) {
    case End::NotStarted:
        // A failed start does not tell a missing file from one that cannot be run, so the disk is
        // asked.
        return QFileInfo::exists(program) ? tr("Программа %1 не запускается.").arg(program)
                                          : tr("Программа %1 не найдена.").arg(program);
    case End::Killed:
        // Integer division gives whole seconds: a limit of 90500 ms reads as 90.
        return tr("Программа %1 не закончила установку за %2 с и была остановлена.")
                .arg(program)
                .arg(ServiceTimings::current().installTimeoutMs / 1000);
    case End::Crashed:
        return tr("Программа %1 аварийно завершилась при установке.").arg(program)
               + QLatin1Char(' ') + tr(SeeTheLog);
    case End::Exited:
        break;
    }
    // A code that no enumerator names matches no case and falls through to the generic text at the
    // end, which shows the number itself.
    switch (ServiceInstallCode(result.exitCode)) {
    case ServiceInstallCode::Installed:
        return QString();
    case ServiceInstallCode::BadArguments:
        return tr("Программа %1 не приняла аргументы установки: возможно, это программа другой "
                  "версии.")
                .arg(program);
    case ServiceInstallCode::AccountGiven:
        return tr("Служба работает от имени администратора (root): учётную запись и пароль "
                  "указывать не нужно.");
    case ServiceInstallCode::NoServicesManager:
        return tr("Служба устанавливается в systemd, но systemd на этом компьютере не работает.");
    case ServiceInstallCode::NotPermitted:
        return tr("Для установки службы нужны права администратора (root). Запустите "
                  "конфигуратор от имени root или выполните команду sudo %1 -i '' ''.")
                .arg(program);
    case ServiceInstallCode::NotWritten:
        return tr("Не удалось записать описание службы в папку systemd.") + QLatin1Char(' ')
               + tr(SeeTheLog);
    case ServiceInstallCode::NotTaken:
        return tr("systemd не принял службу.") + QLatin1Char(' ') + tr(SeeTheLog);
    }
    return tr("Программа %1 завершилась с кодом %2.").arg(program).arg(result.exitCode)
           + QLatin1Char(' ') + tr(SeeTheLog);
}
