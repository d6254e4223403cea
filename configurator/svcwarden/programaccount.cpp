#include "svcwarden/programaccount.h"

#include "qtkit/useraccount.h"

#include <QProcessEnvironment>
#include <QStringList>

#include <grp.h>
#include <unistd.h>

namespace svcwarden {

namespace {

// The variables that the installation's programs and the Qt beneath them read: where the
// profile and the bus are, test and run settings, logging, language and time zone.
const QStringList InstallationVariables {
        QStringLiteral("ALLUSERSPROFILE"),
        QStringLiteral("LANG"),
        QStringLiteral("LANGUAGE"),
        QStringLiteral("TZ"),
        QStringLiteral("QT_ASSUME_STDERR_HAS_CONSOLE"),
        QStringLiteral("QT_FORCE_STDERR_LOGGING"),
        QStringLiteral("QT_LOGGING_CONF"),
        QStringLiteral("QT_LOGGING_RULES"),
        QStringLiteral("QT_LOGGING_TO_CONSOLE"),
        QStringLiteral("QT_MESSAGE_PATTERN"),
};
const QStringList InstallationPrefixes {QStringLiteral("KOVAR_"), QStringLiteral("LC_"),
                                        QStringLiteral("QTKIT_"), QStringLiteral("QTSOLUTIONS_"),
                                        QStringLiteral("RELAYD_")};

const QString PlainPath = QStringLiteral("/usr/local/bin:/usr/bin:/bin");

bool isInstallations(const QString &name)
{
    if (InstallationVariables.contains(name))
        return true;
    for (const QString &prefix : InstallationPrefixes) {
        if (name.startsWith(prefix))
            return true;
    }
    return false;
}

} // namespace

std::optional<ProgramAccount> ProgramAccount::lookUp(uid_t uid, QString *error)
{
    const std::optional<qtkit::UserAccount> user = qtkit::UserAccount::lookUp(uid, error);
    if (!user)
        return std::nullopt;
    ProgramAccount account;
    account.m_uid = uid;
    account.m_gid = user->gid();
    account.m_name = user->login();
    account.m_home = user->home();
    account.m_shell = user->shell();
    // Gathered here: the child cannot read the group files.
    account.m_groups = user->loginGroups();
    return account;
}

QString ProgramAccount::describe(uid_t uid)
{
    return qtkit::UserAccount::describe(uid);
}

bool ProgramAccount::enter() const noexcept
{
    // A warden that is not root runs its own queue, and root's queue runs as root: there is
    // nothing to take.
    if (::getuid() == m_uid && ::geteuid() == m_uid)
        return true;
    // The groups first: once the user is switched, they can no longer be set.
    return ::setgroups(m_groups.size(), m_groups.data()) == 0 && ::setgid(m_gid) == 0
           && ::setuid(m_uid) == 0;
}

QProcessEnvironment ProgramAccount::environment(const QProcessEnvironment &warden) const
{
    QProcessEnvironment environment;
    if (m_uid == ::geteuid()) {
        environment = warden;
    } else {
        for (const QString &name : warden.keys()) {
            if (isInstallations(name))
                environment.insert(name, warden.value(name));
        }
        environment.insert(QStringLiteral("SHELL"), m_shell);
        environment.insert(QStringLiteral("PATH"), PlainPath);
    }
    environment.insert(QStringLiteral("HOME"), m_home);
    environment.insert(QStringLiteral("USER"), m_name);
    environment.insert(QStringLiteral("LOGNAME"), m_name);
    return environment;
}

} // namespace svcwarden
