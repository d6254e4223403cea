#include "kovarroot.h"
#include "kovarversion.h"
#include "kovarvornvalueformatterimpl.h"

#include "qtkit/initconfig.h"
#include "qtkit/keptlisteners.h"
#include "qtkit/sysutils.h"
#include "vorncore/vornvalueformatter.h"

#include <QSharedPointer>

int main(int argc, char *argv[])
{
    // Before any thread: it changes the environment.
    qtkit::KeptListeners::adopt();
    // Qt's own event dispatcher in every thread: glib's wakes its thread up again whenever
    // a socket starts or stops waiting to write, several times for each register command.
    qputenv("QT_NO_GLIB", "1");
    qtkit::SysUtils::catchSystemExceptions();
    qtkit::InitConfig::setAppWorkDir(QStringLiteral("TELVO"));
    KovarVersion::registerBuild();
    core::VornValueFormatter::setImpl(QSharedPointer<KovarVornValueFormatterImpl>::create());

    KovarRoot root(argc, argv);
    const int result = root.init() ? root.exec() : -1;
    root.stop();
    return result;
}
