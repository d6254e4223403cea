/*
 * Runs a test inside the lifetime of the configurator's root, after replacing the process-wide
 * settings that would tie it to the machine. runWithRoot() sets the work folder, service backend,
 * receipt server name and timings, then builds the root with the chosen controller, swaps its
 * prompts and calls the test. The accessors hand out references that belong to that root, so they
 * are for use during the test and must not be kept past it.
 */
#include "support/ventrixtestroot.h"

#include "support/environmentoverride.h"
#include "support/promptrecorder.h"
#include "support/scriptedregistercontroller.h"
#include "support/shorttimings.h"

#include "frcfgroot.h"
#include "protocol/frcommandscontroller.h"
#include "ventrixnames.h"
#include "widgets/reports/checkwidget.h"

#include "settings/frcfgsettings.h"

#include "qtkit/appversionmanager.h"
#include "qtkit/initconfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace ventrixtest {

FrCfgRoot &root()
{
    return *RootSingleton<FrCfgRoot>::instance();
}

// Only for Register::Scripted: with the real controller the cast gives null, and there is nothing
// to refer to.
ScriptedRegisterController &scriptedRegister()
{
    return *qobject_cast<ScriptedRegisterController *>(root().commandsController());
}

// Throws std::bad_cast if a test has put prompts of another type into the root.
PromptRecorder &prompts()
{
    return dynamic_cast<PromptRecorder &>(root().prompts());
}

bool installBuiltTranslations(QString *error)
{
    const QString built = qEnvironmentVariable("KOVAR_BINARY_DIR")
                          + QStringLiteral("/configurator/translations/");
    const QString folder = FrCfgSettings().translationsPath() + QLatin1Char('/');
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("cannot make ") + folder;
        return false;
    }
    for (const QString &name :
         {QStringLiteral("deskpilot_ru.qm"), QStringLiteral("cashbox_ru.qm")}) {
        // QFile::copy() does not overwrite, so a copy from an earlier run has to go first. The
        // result is not needed: a missing file is fine, and one that could not be removed makes
        // the copy fail.
        QFile::remove(folder + name);
        if (!QFile::copy(built + name, folder + name)) {
            *error = QStringLiteral("cannot copy ") + built + name;
            return false;
        }
    }
    return true;
}

int runWithRoot(int &argc, char **argv, Register reg,
                const std::function<int(int &, char **)> &test)
{
    // As the program's main does before it builds the root.
    qtkit::AppVersionManager::addLocalisation(QStringLiteral("cashbox"));
    qtkit::InitConfig::setAppWorkDir(QString::fromLatin1(ventrix::WORK_DIR));
    // The main window's pages ask the services manager for its state: never the machine's
    // own manager from a test, unless the test says so.
    EnvironmentOverride environment;
    // A backend chosen beforehand is kept together with its state path; otherwise the two
    // variables are set as a pair.
    if (!qEnvironmentVariableIsSet("QTSOLUTIONS_SERVICE_BACKEND")) {
        environment.set("QTSOLUTIONS_SERVICE_BACKEND", "fake");
        environment.set("QTSOLUTIONS_SERVICE_STATE",
                        QFile::encodeName(qtkit::InitConfig::allUsersProfile()
                                          + QStringLiteral("/services.ini")));
    }
    // Every main window listens for receipt announcements: under a name of this process's.
    CheckWidget::setServerNameForTest(
            QStringLiteral("receiptFile-root-%1").arg(QCoreApplication::applicationPid()));
    // Set before the root is built, so that the short waits are in force for anything it creates.
    VentrixTimings::setCurrent(shortTimings());
    // Declared outside the block, whose end destroys the root while environment still exists; the
    // root's destructor thus runs under the same variables as the test.
    int result = 0;
    {
        FrCommandsController *controller = reg == Register::Scripted
                                                   ? new ScriptedRegisterController
                                                   : new FrCommandsController;
        FrCfgRoot cfgRoot(argc, argv, controller);
        // Takes effect once the root is constructed, so the recorder gets the prompts of the test,
        // not any raised during construction.
        cfgRoot.setPrompts(std::make_unique<PromptRecorder>());
        result = test(argc, argv);
    }
    return result;
}

} // namespace ventrixtest
