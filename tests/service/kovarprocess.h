#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// The real kovar binary as a child process, with its log (standard error) collected.
// It finds the bus through RELAYD_ADDRESS as the test process has it, keeps its files
// in the given profile folder and takes an instance id of the test's own, so that
// tests running side by side never meet.
class KovarProcess
{
public:
    explicit KovarProcess(const QString &profileFolder);
    ~KovarProcess();

    // The environment it starts with; the test's own until changed.
    QProcessEnvironment &environment() { return m_environment; }
    bool start();
    // Waits until the log holds text; false when it did not come within msecs or the
    // process ended first.
    bool waitForLog(const QString &text, int msecs = 20000);
    // Waits for the process to end; false when it is still running after msecs.
    bool waitForFinished(int msecs = 20000);
    void sendSignal(int signalNumber);

    QString log();
    int logCount(const QString &text);
    // Position of text in the log, -1 when absent.
    int logIndex(const QString &text);
    QProcess &process() { return m_process; }

    // What is added to kovar's instance id: one per test process, so that parallel tests
    // never see each other's lock.
    static QString instanceSuffix();

    // The log line that tells the service has reached its workers.
    static const QLatin1String WORKERS_STARTED;

private:
    void collect();

    QProcess m_process;
    QProcessEnvironment m_environment = QProcessEnvironment::systemEnvironment();
    QString m_profile;
    QString m_log;
};
