#pragma once

#include "support/environmentoverride.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class QProcess;

// A private Mosquitto broker for one test process, on a free loopback port or, as the
// installation's, on a Unix socket (in its temporary folder, which only the test's account
// may enter), with its configuration and its persistence in that folder.
//
//     MosquittoBroker broker;
//     QVERIFY2(broker.start(), qPrintable(broker.errorString()));
//
// As an installation's broker, it takes no anonymous client and keeps relayd/# to the
// accounts of the installation's programs: start() makes one such account, with its
// owner-only account file, and sets RELAYD_ACCOUNT_FILE to it.
// start() returns once the broker accepts connections and sets RELAYD_ADDRESS, so bus
// clients made afterwards find it. stop() ends it (retained objects are saved); a
// later start() brings it back at the same address with those objects. The destructor
// stops it and puts both variables back as they were. Not thread-safe: use it from the test's main
// thread.
class MosquittoBroker
{
public:
    enum class Listener { LoopbackPort, Socket };

    explicit MosquittoBroker(Listener listener = Listener::LoopbackPort);
    ~MosquittoBroker();

    bool start();
    void stop();
    // Ends the broker at once (SIGKILL), as a crash or a power cut: it saves nothing, so
    // that the next start() has only what it had saved at its last stop.
    void kill();
    bool isRunning() const;
    // While stopped: the broker loses what it stored (a failed disk, a reinstalled package),
    // so that the next start() has none of the sessions, queued messages and retained
    // objects it kept.
    bool forgetStore();
    // Freezes the broker: its connections stay open, but it answers nothing until resume(),
    // as a broker that hangs.
    void pause();
    void resume();

    // Before start(): an account the broker knows whose access list gives it only a
    // corner of its own, <user>/#, where it can tell that the broker has handled what it
    // sent, and nothing under relayd/.
    void addOutsider(const QString &user, const QString &password);

    // The programs' account and its file.
    QString user() const { return m_user; }
    QString password() const { return m_password; }
    QString accountFile() const;

    // host:port or the socket's path, the forms of RELAYD_ADDRESS.
    QString address() const;
    QString errorString() const { return m_error; }

private:
    bool writeAccounts();
    bool writeFile(const QString &name, const QByteArray &content);
    bool launch();

    Listener m_listener;
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
    QString m_error;
    QString m_user;
    QString m_password;
    QList<QPair<QString, QString>> m_outsiders;
    EnvironmentOverride m_environment;
};
