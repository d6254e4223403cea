#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class QProcess;

// The bus as a shop installs it: deploy/relayd-accounts, run as root on behalf of a
// desktop user (SUDO_USER, as sudo sets it), writes the accounts, and mosquitto, started
// as root, runs on a copy of deploy/relayd.conf in which only the socket's path, the two
// account files and persistence differ, becoming its own user as an installed broker
// does. Everything lives in a temporary folder that every account may pass through, as
// they may pass through /etc and /var/lib; the socket's folder belongs to the broker's
// account, as /var/lib/mosquitto does. The script's group changes go to a stand-in of
// usermod, which records them, and the script runs on a private copy of /etc: whatever it
// changes, no account or group of the computer changes. Needs root.
class DeployedBroker
{
public:
    explicit DeployedBroker(const QString &deployDir);
    ~DeployedBroker();

    bool start(const QString &sudoUser);
    // The accounts script run again, through sudo by sudoUser, with the arguments given.
    bool runAccountsScript(const QString &sudoUser, const QStringList &arguments);
    // The broker stopped and started again, as after an upgrade or a reboot.
    bool restart();

    // The installation's all-users profile folder (ALLUSERSPROFILE).
    QString profile() const;
    // The broker's socket, in the form of RELAYD_ADDRESS.
    QString address() const;
    // The argument lists the accounts script ran usermod with, one a line.
    QStringList groupChanges() const;
    // What the last run of the accounts script wrote, both its output and its errors.
    QByteArray scriptOutput() const { return m_scriptOutput; }
    QString errorString() const { return m_error; }

private:
    bool makeSocketFolder();
    bool writeUsermodStandIn();
    bool writeConfig(const QString &path);
    bool launch();
    void stop();

    QString m_deployDir;
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    QByteArray m_scriptOutput;
    QString m_error;
};
