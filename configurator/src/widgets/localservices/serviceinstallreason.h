#pragma once

#include <QCoreApplication>
#include <QString>

struct ServiceInstallResult;

// Why the services manager could not be installed, as the services strip tells the user
// below its failure: in the configurator's own words, which its translators reach. The
// installing program says why with its exit code; what it says in words is its own, in
// its language, and goes to the log.
class ServiceInstallReason
{
    Q_DECLARE_TR_FUNCTIONS(ServiceInstallReason)
public:
    // program: the installing program's path, as it was run.
    static QString text(const ServiceInstallResult &result, const QString &program);
};
