// The pages of the local installation: the services strip, the operating-mode box and the
// driver tab with its printer group, against the fake services manager and the scripted
// fiscal core. All classes run in turn; a class name as the first argument runs that class
// alone, with the arguments after it, for example
//     ventrix_localservices TestDriverTab failedPortReadIsNeverWrittenBack

#include "localservicestests.h"

#include "support/ventrixtestroot.h"

#include <cstring>

namespace {

struct TestClass
{
    const char *name;
    int (*run)(int &argc, char **argv);
};

const TestClass Classes[] = {{"TestServicesStrip", runServicesStripTests},
                             {"TestOperatingMode", runOperatingModeTests},
                             {"TestDriverTab", runDriverTabTests}};

int runClasses(int &argc, char **argv)
{
    for (const TestClass &testClass : Classes) {
        if (argc > 1 && std::strcmp(argv[1], testClass.name) == 0) {
            argv[1] = argv[0];
            int rest = argc - 1;
            return testClass.run(rest, argv + 1);
        }
    }
    int failures = 0;
    for (const TestClass &testClass : Classes)
        failures += testClass.run(argc, argv);
    return failures;
}

} // namespace

int main(int argc, char **argv)
{
    return ventrixtest::runWithRoot(argc, argv, ventrixtest::Register::Scripted, runClasses);
}
