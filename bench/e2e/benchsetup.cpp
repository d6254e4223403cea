/*
 * Prepares this process's environment and log filters for a benchmark, and holds the failure exit
 * and median the benchmarks share.
 */
#include "benchsetup.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cmath>
#include <cstdio>

BenchSetup::BenchSetup()
{
    // QTemporaryDir deletes the folder with this object, so the object must outlive the road.
    qputenv("ALLUSERSPROFILE", m_profile.path().toUtf8());
    qputenv("QTKIT_SYSTEM_CLOCK", "fake");
    if (qEnvironmentVariableIsEmpty("KOVAR_BINARY_DIR"))
        qputenv("KOVAR_BINARY_DIR", KOVAR_BUILD_DIR);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.warning=false"));
}

int benchFailure(const char *what, const QString &detail)
{
    std::fprintf(stderr, "%s %s\n", what, qPrintable(detail));
    return 1;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return std::nan("");
    std::sort(values.begin(), values.end());
    // With 1, 2, 4, 8 middle is 2, giving (2 + 4) / 2 = 3.
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values.at(middle) : (values.at(middle - 1) + values.at(middle)) / 2;
}
