#pragma once

#include "support/environmentoverride.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A recording stand-in for a command-line program, in a temporary folder of its own:
// each run records its argument list and answers from a script.
//
//     CommandStandIn systemctl(QStringLiteral("systemctl"));
//     QVERIFY2(systemctl.isReady(), qPrintable(systemctl.errorString()));
//     systemctl.putFirstOnPath();
//     systemctl.script({QStringLiteral("is-active"), unit}, {{QStringLiteral("active\n")}});
//     ... run the code ...
//     QCOMPARE(systemctl.calls().last(), (QStringList{...}));
class CommandStandIn
{
public:
    struct Answer
    {
        QString output;
        int exitCode = 0;
        int delayMs = 0;
        // When set, the run answers only once this file exists (at most two minutes on),
        // so that a test decides when a slow program ends.
        QString waitFor {};
        // Printed to the error output.
        QString errorOutput {};
    };

    explicit CommandStandIn(const QString &name);

    bool isReady() const { return m_error.isEmpty(); }
    QString errorString() const { return m_error; }
    QString programPath() const;

    // Processes started afterwards by name find the stand-in before any other program.
    void putFirstOnPath();
    // Answers to one argument list, one per run in order, the last repeating. An argument
    // list without answers exits with 0 and prints nothing.
    void script(const QStringList &arguments, const QList<Answer> &answers);
    // Every run's arguments, in order.
    QList<QStringList> calls() const;
    // Forgets the runs and the script.
    void reset();

private:
    QTemporaryDir m_dir;
    QString m_name;
    QString m_error;
    // Takes the folder off PATH again.
    EnvironmentOverride m_path;
    bool m_onPath = false;
};
