#pragma once

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

// The print service stand-in as a program of its own, which a test can stop in order,
// freeze and kill, as a print service that ends, hangs or crashes. It writes its receipts
// into a folder that outlives it, so that the next one goes on there.
class PrintServiceProcess
{
public:
    PrintServiceProcess();
    ~PrintServiceProcess();

    // Starts it and waits until it is on the bus.
    bool start();
    // SIGTERM, SIGKILL, SIGSTOP or SIGCONT; the first two wait until it has ended.
    void signal(int signalNumber);
    qint64 processId() const { return m_process.processId(); }

    // The texts of the receipts it has written, in the order it wrote them.
    QStringList receipts() const;
    QString folder() const { return m_folder.path(); }

private:
    QTemporaryDir m_folder;
    QProcess m_process;
};
