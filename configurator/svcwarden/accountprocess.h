#pragma once

#include "svcwarden/programaccount.h"

#include <QByteArray>
#include <QProcess>

namespace svcwarden {

// A program started with the rights of an account, in a session of its own without a
// terminal, reading nothing (its input is /dev/null): from a warden started in someone's
// terminal, it could otherwise push keys into that terminal, or read what is typed there.
// The child takes all of it before it runs the program, and when it cannot, it ends with
// EXIT_NOT_RUN and the program never runs (it never goes on with the warden's rights).
class AccountProcess : public QProcess
{
    Q_OBJECT
public:
    static constexpr int EXIT_NOT_RUN = 127;

    // workDir, when given, is entered with the account's rights, and only so: an entry with
    // the warden's would let the program reach through a folder its account may not enter.
    AccountProcess(const ProgramAccount &account, const QString &workDir,
                   QObject *parent = nullptr);

protected:
    void setupChildProcess() override;

private:
    ProgramAccount m_account;
    QByteArray m_workDir;
    // Whether the account is not the warden's.
    bool m_otherAccount;
};

} // namespace svcwarden
