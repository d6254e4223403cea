#pragma once

#include "svcwarden/programaccount.h"

#include "qtkit/socketactivation.h"

#include <QByteArray>
#include <QProcess>

#include <vector>

namespace svcwarden {

// A program started with the rights of an account, in a session of its own without a
// terminal, reading nothing (its input is /dev/null): from a warden started in someone's
// terminal, it could otherwise push keys into that terminal, or read what is typed there.
// It gets the descriptors 0 to 2 and those the warden means to pass, nothing else of what
// the warden has open (whatever started the warden may have left it a file of root's).
// The child takes all of it before it runs the program, and when it cannot, it ends with
// EXIT_NOT_RUN and the program never runs (it never goes on with the warden's rights).
// The program is killed when the warden dies (a crash, a kill): nobody would stop it then,
// and it would keep the next warden's program out.
class AccountProcess : public QProcess
{
    Q_OBJECT
public:
    static constexpr int EXIT_NOT_RUN = 127;

    // workDir, when given, is entered with the account's rights, and only so: an entry with
    // the warden's would let the program reach through a folder its account may not enter.
    AccountProcess(const ProgramAccount &account, const QString &workDir,
                   QObject *parent = nullptr);

    // Passes listening sockets from descriptor 3 on (LISTEN_FDS, LISTEN_PID, LISTEN_FDNAMES),
    // and after them, when given, the program's end of its hand-over socket (see
    // qtkit::SocketActivation). Before start(); the warden's descriptors stay its own.
    void passDescriptors(const qtkit::SocketActivation::Passed &sockets);

protected:
    void setupChildProcess() override;

private:
    // Async-signal-safe.
    bool passOnDescriptors() noexcept;
    bool endsWithTheWarden() const noexcept;

    ProgramAccount m_account;
    QByteArray m_workDir;
    // Whether the account is not the warden's.
    bool m_otherAccount;
    // The warden's environment for this account, without what passes descriptors.
    QProcessEnvironment m_baseEnvironment;
    // The program's environment as the child hands it to exec: Qt's own copy is made
    // before the fork, which cannot know the program's process id.
    std::vector<QByteArray> m_environment;
    std::vector<char *> m_environ;
    // The process that starts the program.
    pid_t m_warden;
    // Where the child writes its process id, or null.
    char *m_pidSlot = nullptr;
    std::vector<int> m_passed;
    // The child's room for copies while it moves them into place.
    std::vector<int> m_moving;
};

} // namespace svcwarden
