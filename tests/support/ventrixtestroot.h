#pragma once

#include <QtTest>

#include <functional>

class FrCfgRoot;
class PromptRecorder;
class ScriptedRegisterController;

// The configurator's root for GUI tests of its windows and pages. The root creates the
// application, so the test's main builds the root first and then runs the test object:
//
//     class TestCashPage : public QObject { Q_OBJECT ... };
//     VENTRIX_TEST_MAIN(TestCashPage)
//     #include "tst_cashpage.moc"
//
// During the test the root is the process-wide one that pages reach
// (RootSingleton<FrCfgRoot>::instance()), with a ScriptedRegisterController as its command
// controller and a PromptRecorder as its prompts. Neither the single-instance check nor
// the bus is started (ZunderBusRig starts the bus); the settings files lie in the test's
// own profile folder, the last-receipt page listens under a socket name of the test
// process's own, and the pages wait the short timings of shorttimings.h. End-to-end tests use
// VENTRIX_TEST_MAIN_WITH(TestObject, ventrixtest::Register::Real): the root's controller is then
// the real one, which reaches the register the port settings name. Wait boxes need a main window: a
// test that looks at them builds one and hands it to the root:
//
//     MainWindow window(nullptr);
//     ventrixtest::root().setMainWindow(&window);   // and nullptr before it goes
namespace ventrixtest {

FrCfgRoot &root();
ScriptedRegisterController &scriptedRegister();
PromptRecorder &prompts();

// Copies the configurator's translations that the build made into the profile's
// translations folder, where the root looks for them; false, with what failed in error,
// when one could not be copied. A test that uses it depends on the target
// ventrixtranslations.
bool installBuiltTranslations(QString *error);

// Which register the root's command controller talks to: the scripted one, or a real
// one (kovar) over TCP, for end-to-end tests.
enum class Register { Scripted, Real };

// Builds the root, runs test (which runs QTest::qExec), then destroys the root.
int runWithRoot(int &argc, char **argv, Register reg,
                const std::function<int(int &, char **)> &test);

} // namespace ventrixtest

#define VENTRIX_TEST_MAIN_WITH(TestObject, reg) \
    int main(int argc, char **argv) \
    { \
        return ventrixtest::runWithRoot(argc, argv, reg, [](int &testArgc, char **testArgv) { \
            TestObject tc; \
            QTEST_SET_MAIN_SOURCE_PATH \
            return QTest::qExec(&tc, testArgc, testArgv); \
        }); \
    }

#define VENTRIX_TEST_MAIN(TestObject) \
    VENTRIX_TEST_MAIN_WITH(TestObject, ventrixtest::Register::Scripted)
