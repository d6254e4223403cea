// ventrix as its own main starts it, for ventrix_cost: the root, its start and the main
// window shown maximised; once shown, every page of the mode column and every tab on it is
// shown in turn.

#include "windowprobe.h"

#include "frcfgroot.h"
#include "ventrixnames.h"

#include "qtkit/appversion.h"
#include "qtkit/appversionmanager.h"
#include "qtkit/initconfig.h"

#include <QAbstractButton>
#include <QStackedWidget>
#include <QTabWidget>

namespace {

// The mode buttons, in the order of their pages.
const char *const ModeButtons[]
        = {"pbRegs", "pbProgMode", "pbReports", "pbServiceMode", "pbFiscMode", "tbCheck"};

void showEveryTab(QWidget *page)
{
    for (QTabWidget *tabs : page->findChildren<QTabWidget *>()) {
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            WindowProbe::settle();
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    qtkit::AppVersionManager::addVersion(
            QString::fromLatin1(ventrix::APP_NAME),
            qtkit::AppVersion(QString::fromLatin1(ventrix::VERSION), QString()));
    qtkit::AppVersionManager::addLocalisation(QStringLiteral("cashbox"));
    qtkit::InitConfig::setAppWorkDir(QString::fromLatin1(ventrix::WORK_DIR));

    auto *root = new FrCfgRoot(argc, argv);
    WindowProbe probe([](QWidget *window) {
        for (const char *name : ModeButtons) {
            auto *button = window->findChild<QAbstractButton *>(QLatin1String(name));
            if (!button)
                continue;
            button->click();
            WindowProbe::settle();
            showEveryTab(window->findChild<QStackedWidget *>(QStringLiteral("mainTabs"))
                                 ->currentWidget());
        }
    });
    const int result = root->init() ? root->exec() : -1;
    delete root;
    return result;
}
