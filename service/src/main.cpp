#include "kovarroot.h"
#include "kovarversion.h"
#include "kovarvornvalueformatterimpl.h"

#include "qtkit/initconfig.h"
#include "qtkit/sysutils.h"
#include "vorncore/vornvalueformatter.h"

#include <QSharedPointer>

int main(int argc, char *argv[])
{
    qtkit::SysUtils::catchSystemExceptions();
    qtkit::InitConfig::setAppWorkDir(QStringLiteral("TELVO"));
    KovarVersion::registerBuild();
    core::VornValueFormatter::setImpl(QSharedPointer<KovarVornValueFormatterImpl>::create());

    KovarRoot root(argc, argv);
    const int result = root.init() ? root.exec() : -1;
    root.stop();
    return result;
}
