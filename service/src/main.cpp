#include "kovarroot.h"
#include "kovarversion.h"

#include "qtkit/initconfig.h"
#include "qtkit/sysutils.h"

int main(int argc, char *argv[])
{
    qtkit::SysUtils::catchSystemExceptions();
    qtkit::InitConfig::setAppWorkDir(QStringLiteral("TELVO"));
    KovarVersion::registerBuild();

    KovarRoot root(argc, argv);
    const int result = root.init() ? root.exec() : -1;
    root.stop();
    return result;
}
