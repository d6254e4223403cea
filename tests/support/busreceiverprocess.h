#pragma once

#include <QProcess>
#include <QStringList>

// The bus receiver program (programs/busreceivermain.cpp) as a process of its own, which a
// test can stop in order or kill as a crash would:
//
//     BusReceiverProcess printer;
//     QVERIFY(printer.start(QStringLiteral("printservice"), {QStringLiteral("--confirms")}));
//     QTRY_VERIFY(printer.hasTaken(command.uid()));
//     printer.signal(SIGKILL);
class BusReceiverProcess
{
public:
    BusReceiverProcess();
    ~BusReceiverProcess();

    // Starts it under that bus name, logged in with the account file when one is given,
    // and waits until what is sent to it reaches it.
    bool start(const QString &busName, const QStringList &options,
               const QString &accountFile = QString());
    // It has taken a command with this uid.
    bool hasTaken(const QString &uid);
    // It has taken any command.
    bool hasTakenAny();
    QByteArray output();
    // Waits until it has ended.
    void signal(int signalNumber);

private:
    QProcess m_process;
    QByteArray m_output;
};
