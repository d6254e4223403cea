#pragma once

#include "svcwarden/programaccount.h"

#include <QByteArray>
#include <QProcess>

namespace svcwarden {

// A program started with the rights of an account: the child takes them before it runs the
// program, and when it cannot, it ends with EXIT_NOT_RUN and the program never runs (it
// never goes on with the warden's rights).
class AccountProcess : public QProcess
{
    Q_OBJECT
public:
    static constexpr int EXIT_NOT_RUN = 127;

    // workDir, when given, is entered once more with the account's rights: the entry Qt
    // makes before the switch, with the warden's, would let the program reach through a
    // folder its account may not enter.
    AccountProcess(const ProgramAccount &account, const QString &workDir,
                   QObject *parent = nullptr);

protected:
    void setupChildProcess() override;

private:
    ProgramAccount m_account;
    QByteArray m_workDir;
};

} // namespace svcwarden
