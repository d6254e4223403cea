#include "benchsetup.h"

#include <QLoggingCategory>

#include <cstdio>

BenchSetup::BenchSetup()
{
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
