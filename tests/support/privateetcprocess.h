#pragma once

#include <QByteArray>
#include <QProcess>
#include <QTemporaryDir>

// A process that finds a copy of the computer's /etc in place of it, in a mount namespace of
// its own: whatever it changes there (accounts, groups, passwords) goes with the copy, and
// the computer's files stay as they were. The shadow tools replace a file by renaming a new
// one into /etc, which a single file bound in its place would refuse, so the whole folder is
// copied. Needs root.
class PrivateEtcProcess : public QProcess
{
public:
    // The exit code of a process that could not have its copy, before its program ran.
    static constexpr int NoPrivateEtc = 125;

    PrivateEtcProcess();
    ~PrivateEtcProcess() override;

    // Copies /etc for the next start; false, with errorText(), when it cannot.
    bool prepare();
    QString errorText() const { return m_error; }

    // Why no process can have a private /etc on this computer; empty when one can.
    static QString unavailable();

protected:
    void setupChildProcess() override;

private:
    QTemporaryDir m_dir;
    QByteArray m_copy;
    QString m_error;
};
