#include "widgets/localservices/servicebuttonreasons.h"

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

std::optional<bool> s_administratorForTest;

} // namespace

ServiceButtonReasons::ServiceButtonReasons(const State &state, const QString &program)
    : m_state(state)
    , m_program(program)
{ }

QString ServiceButtonReasons::install() const
{
    if (m_state.installed)
        return tr("Служба svcwarden уже установлена.");
    if (!m_state.administrator) {
        return tr("Установить службу может только администратор (root): запустите конфигуратор "
                  "от имени root или выполните команду sudo %1 -i '' ''.")
                .arg(m_program);
    }
    return QString();
}

QString ServiceButtonReasons::run() const
{
    if (m_state.running)
        return tr("Служба svcwarden уже работает.");
    if (m_state.runningOutside)
        return outside();
    if (!m_state.installed)
        return notInstalled();
    // A second svcwarden on the same queue is the last thing wanted.
    if (unseen())
        return unseenText();
    return QString();
}

QString ServiceButtonReasons::stop() const
{
    if (m_state.running)
        return QString();
    if (m_state.runningOutside)
        return outside();
    if (!m_state.installed)
        return notInstalled();
    return tr("Служба svcwarden не работает.");
}

QString ServiceButtonReasons::uninstall() const
{
    if (!m_state.installed)
        return notInstalled();
    if (m_state.running)
        return tr("Чтобы удалить службу, сначала остановите её.");
    return QString();
}

QString ServiceButtonReasons::line() const
{
    // A svcwarden that announces itself runs, whatever systemd says or cannot say of it: on
    // a computer without systemd that is all there is to tell.
    if (m_state.runningOutside && !m_state.running)
        return outside();
    if (unseen())
        return unseenText();
    // Whatever the reads left in the flags, they are not the service's state.
    if (m_state.unknown) {
        return tr("Состояние службы svcwarden не удаётся узнать; подробности записаны в журнал "
                  "конфигуратора.");
    }
    if (!m_state.installed && !m_state.administrator) {
        return tr("Служба svcwarden не установлена, а установить её может только администратор "
                  "(root).");
    }
    if (!m_state.installed)
        return notInstalled();
    return QString();
}

QString ServiceButtonReasons::notInstalled() const
{
    return tr("Служба svcwarden не установлена.");
}

bool ServiceButtonReasons::unseen() const
{
    return m_state.presenceHidden && !m_state.running && !m_state.runningOutside;
}

QString ServiceButtonReasons::unseenText() const
{
    return tr("Запущен ли svcwarden не через systemd, этой учётной записи не видно: папка его "
              "очереди закрыта для неё.");
}

QString ServiceButtonReasons::outside() const
{
    return tr("svcwarden запущен не через systemd, поэтому systemd не может ни запустить, ни "
              "остановить его: остановите его так же, как запускали.");
}

bool ServiceButtonReasons::runsAsAdministrator()
{
    if (s_administratorForTest)
        return *s_administratorForTest;
#ifdef Q_OS_UNIX
    return ::geteuid() == 0;
#else
    // Windows asks for the administrator's rights when the install starts.
    return true;
#endif
}

void ServiceButtonReasons::setAdministratorForTest(std::optional<bool> administrator)
{
    s_administratorForTest = administrator;
}
