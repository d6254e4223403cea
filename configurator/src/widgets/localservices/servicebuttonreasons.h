#pragma once

#include <QCoreApplication>
#include <QString>

#include <optional>

// Why a button of the services strip cannot be used in a state of the services manager, and
// the line the strip shows about that state, in the configurator's own words, which its
// translators reach. Each reason is empty while its button can be used.
class ServiceButtonReasons
{
    Q_DECLARE_TR_FUNCTIONS(ServiceButtonReasons)
public:
    struct State
    {
        bool installed = false;
        // Under the system's services manager.
        bool running = false;
        // A svcwarden that the system's services manager did not start.
        bool runningOutside = false;
        // The manager could not be asked.
        bool unknown = false;
        // Where svcwarden announces itself is the profile owner's, closed to this account:
        // one that runs outside the system's manager cannot be seen.
        bool presenceHidden = false;
        // The account may install the service.
        bool administrator = false;
    };

    // program: the services manager's program, which installs itself.
    ServiceButtonReasons(const State &state, const QString &program);

    QString install() const;
    QString run() const;
    QString stop() const;
    QString uninstall() const;
    // What the strip says below its buttons, so that nobody has to hover over a greyed one
    // to learn why; empty when the lamp and the buttons tell it all.
    QString line() const;

    // Whether the running account may install the service: only root may write a systemd
    // unit. Tests put an answer of their own in place while they run as root.
    static bool runsAsAdministrator();
    static void setAdministratorForTest(std::optional<bool> administrator);

private:
    QString notInstalled() const;
    QString outside() const;
    // The state is not known: svcwarden may run unseen.
    bool unseen() const;
    QString unseenText() const;

    const State m_state;
    const QString m_program;
};
