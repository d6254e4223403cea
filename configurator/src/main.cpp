#include "frcfgroot.h"
#include "protocol/frcommandscontroller.h"
#include "protocol/protocoltimings.h"
#include "ventrixnames.h"

#include "qtkit/appversion.h"
#include "qtkit/appversionmanager.h"
#include "qtkit/initconfig.h"

#include <QDateTime>
#include <QDebug>
#include <QLocale>

#include <cstdio>
#include <cstdlib>

namespace {

// The compiler's build date ("Mar  7 2026") and time ("14:05:09") as ISO 8601.
QString buildTime()
{
    const QString text = QStringLiteral("%1 %2")
                                 .arg(QLatin1String(__DATE__), QLatin1String(__TIME__))
                                 .simplified();
    return QLocale(QStringLiteral("en"))
            .toDateTime(text, QStringLiteral("MMM d yyyy hh:mm:ss"))
            .toString(Qt::ISODate);
}

} // namespace

int main(int argc, char **argv)
{
    qtkit::AppVersionManager::addVersion(
            QString::fromLatin1(ventrix::APP_NAME),
            qtkit::AppVersion(QString::fromLatin1(ventrix::VERSION), buildTime()));
    qtkit::AppVersionManager::addLocalisation(QStringLiteral("cashbox"));
    qtkit::InitConfig::setAppWorkDir(QString::fromLatin1(ventrix::WORK_DIR));

    auto *root = new FrCfgRoot(argc, argv);
    const int result = root->init() ? root->exec() : -1;
    // A register link whose thread did not stop in time would run on into the teardown of
    // the program's statics (the log's among them). It gets as long again as a stop waits;
    // one still running then cannot be stopped safely, so the program ends without that
    // teardown: what it keeps is on disk by now, and the link has nothing left to finish.
    if (!root->commandsController()->waitForLeftThreads(
                ProtocolTimings::current().linkStopWaitMs)) {
        qWarning() << "A register link did not end in time; the program ends without it";
        std::fflush(nullptr);
        std::quick_exit(result);
    }
    delete root;
    return result;
}
