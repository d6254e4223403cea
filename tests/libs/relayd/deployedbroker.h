#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

class QProcess;

// The bus as a shop installs it: deploy/relayd-accounts, run as root on behalf of a
// desktop user (SUDO_USER, as sudo sets it), writes the accounts, and mosquitto, started
// as root, runs on a copy of deploy/relayd.conf in which only the port, the two account
// files and persistence differ, becoming its own user as an installed broker does.
// Everything lives in a temporary folder that every account may pass through, as
// they may pass through /etc and /var/lib. Needs root.
class DeployedBroker
{
public:
    explicit DeployedBroker(const QString &deployDir);
    ~DeployedBroker();

    bool start(const QString &sudoUser);

    // The installation's all-users profile folder (ALLUSERSPROFILE).
    QString profile() const;
    // host:port, the form of RELAYD_ADDRESS.
    QString address() const;
    QString errorString() const { return m_error; }

private:
    bool deployAccounts(const QString &sudoUser);
    bool writeConfig(const QString &path);
    bool launch();
    void stop();

    QString m_deployDir;
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
    QString m_error;
};
