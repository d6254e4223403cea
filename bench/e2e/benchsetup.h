#pragma once

#include <QString>
#include <QTemporaryDir>

#include <vector>

// What a benchmark of the road sets up before it starts the road: a profile folder of its
// own, the fake clock, the kovar of this build unless KOVAR_BINARY_DIR names another, and
// this process's log kept out of the way: the figures are about kovar.
class BenchSetup
{
public:
    BenchSetup();

private:
    QTemporaryDir m_profile;
};

// Says on stderr what went wrong; the benchmark's exit code.
int benchFailure(const char *what, const QString &detail = QString());

// The middle value, or the mean of the two middle ones; NaN of none.
double median(std::vector<double> values);
