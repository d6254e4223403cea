#include "frcfgroot.h"

#include "bus/cashboxbuscontroller.h"
#include "mainwindow.h"
#include "protocol/frcommandscontroller.h"
#include "sessionmanager.h"
#include "settings/frcfgsettings.h"
#include "settings/profileowner.h"
#include "ui/busfailuretext.h"
#include "ui/profileownernotice.h"
#include "ui/uiprompts.h"
#include "ventrixnames.h"

#include "qtkit/appversionmanager.h"
#include "qtkit/loggermanager.h"
#include "qtkit/useraccount.h"
#include "qtsolutions/qtsingleapplication.h"

#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QScreen>
#include <QTextCodec>
#include <QTranslator>

#include <unistd.h>

namespace {

// How many old log files are kept beside the current one.
constexpr unsigned KeptLogFiles = 10;

} // namespace

FrCfgRoot::FrCfgRoot(int &argc, char **argv)
    : FrCfgRoot(argc, argv, new FrCommandsController)
{ }

FrCfgRoot::FrCfgRoot(int &argc, char **argv, FrCommandsController *commandsController)
    : QObject(nullptr)
    , RootSingleton<FrCfgRoot>(this)
    , m_commandsController(commandsController)
    , m_sessionManager(new SessionManager(this))
    , m_busController(new CashboxBusController(this))
    , m_prompts(std::make_unique<UiPrompts>())
{
    // Lives as long as the process: the single-instance lock is held until it ends.
    new QtSingleApplication(argc, argv, true);
    QCoreApplication::setApplicationName(QString::fromLatin1(ventrix::APP_NAME));
    QCoreApplication::setOrganizationDomain(QString::fromLatin1(ventrix::ORGANISATION_DOMAIN));
    QCoreApplication::setOrganizationName(QString::fromLatin1(ventrix::ORGANISATION_NAME));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(ventrix::VERSION));
    Q_INIT_RESOURCE(ventrix);
    Q_INIT_RESOURCE(ventrixtranslations);

    LoggerManager::setDebugOuts(LoggerManager::ConsoleOut);
    LoggerManager::initLog(FrCfgSettings().loggerPath(), KeptLogFiles, QtDebugMsg);
    // Debug lines (every frame and every bus message) only when asked for, through
    // QT_LOGGING_RULES="default.debug=true", which goes before this rule.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    qtkit::AppVersionManager::addLocalisation(QStringLiteral("deskpilot"));
    watchPrompts();
}

FrCfgRoot::~FrCfgRoot()
{
    m_commandsController->stop();
    delete m_commandsController;
    m_commandsController = nullptr;
    delete m_sessionManager;
}

void FrCfgRoot::setPrompts(std::unique_ptr<UiPrompts> prompts)
{
    m_prompts = std::move(prompts);
    watchPrompts();
}

void FrCfgRoot::watchPrompts()
{
    m_prompts->setWatcher([this](bool shown) {
        if (m_mainWindow)
            m_mainWindow->setPromptShown(shown);
    });
}

bool FrCfgRoot::init()
{
    // The system's own codec; Qt knows it by this name only on Windows, and elsewhere the
    // null codec puts the system's codec back all the same.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("System"));
    // Before anything is shown: the refusal of a second instance speaks the user's
    // language like the rest.
    installTranslators(QLocale(FrCfgSettings().locale()));
    auto *application = qobject_cast<QtSingleApplication *>(QCoreApplication::instance());
    if (application && application->isRunning()) {
        prompts().information(nullptr, tr("Warning"), tr("The application is already running!"));
        QCoreApplication::quit();
        return false;
    }
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    m_busController->start();
    return true;
}

int FrCfgRoot::exec()
{
    int code = 0;
    {
        MainWindow window(m_sessionManager);
        m_mainWindow = &window;
        // A window manager maximises the window; on a display without one nothing would,
        // and the window would keep the form's narrow size.
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            window.setGeometry(screen->availableGeometry());
        window.showMaximized();
        code = QApplication::exec();
        stopCommandsController();
        m_busController->stop();
        m_mainWindow = nullptr;
        LoggerManager::releaseLog();
    }
    return code;
}

WaitMessageWidget *FrCfgRoot::showWaitWidget(const QString &text)
{
    return m_mainWindow ? m_mainWindow->showWaitWidget(text) : nullptr;
}

void FrCfgRoot::closeWaitWidget()
{
    if (m_mainWindow)
        m_mainWindow->closeWaitWidget();
}

QString FrCfgRoot::busProblem() const
{
    // An account that is not the profile's owner is told one thing wherever it looks:
    // whose the profile is, and who gives it its own access to the bus.
    const QString notice = profileNotice();
    if (!notice.isEmpty())
        return notice;
    return BusFailureText::text(m_busController->failure(),
                                qtkit::UserAccount::loginOf(::geteuid()));
}

QString FrCfgRoot::busProblemHeadline() const
{
    if (!profileNotice().isEmpty())
        return ProfileOwnerNotice::headline(ProfileOwner::folder(), ::geteuid());
    return BusFailureText::headline(m_busController->failure(),
                                    qtkit::UserAccount::loginOf(::geteuid()));
}

QString FrCfgRoot::profileNotice() const
{
    if (!BusFailureText::isMissingAccess(m_busController->failure()))
        return QString();
    return ProfileOwnerNotice::text(ProfileOwner::folder(), ::geteuid());
}

void FrCfgRoot::startCommandsController()
{
    m_commandsController->start();
}

void FrCfgRoot::stopCommandsController()
{
    m_commandsController->stop();
}

void FrCfgRoot::setUpLocale(const QLocale &locale)
{
    installTranslators(locale);
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
}

void FrCfgRoot::installTranslators(const QLocale &locale)
{
    const QStringList qtNames = {QStringLiteral("qt"), QStringLiteral("qtbase")};
    const QStringList names = qtNames + qtkit::AppVersionManager::localisations();
    QLocale::setDefault(locale);
    m_translators.clear();
    const QString folder = FrCfgSettings().translationsPath();
    // Qt's own texts (the buttons of message boxes, the file dialog) come with Qt, and the
    // configurator's are built into the program; an installation that brings its own copy
    // in the profile's folder has it taken first. An account that may not read that folder
    // (another desktop user's) still gets its texts in its language.
    const QString qtFolder = QLibraryInfo::location(QLibraryInfo::TranslationsPath);
    const QString builtIn = QStringLiteral(":/translations");
    for (const QString &name : qAsConst(names)) {
        auto translator = std::make_unique<QTranslator>();
        bool loaded = translator->load(locale, name, QStringLiteral("_"), folder,
                                       QStringLiteral(".qm"));
        if (!loaded)
            loaded = translator->load(locale, name, QStringLiteral("_"),
                                      qtNames.contains(name) ? qtFolder : builtIn,
                                      QStringLiteral(".qm"));
        if (loaded) {
            QCoreApplication::installTranslator(translator.get());
            m_translators.push_back(std::move(translator));
        }
    }
}

void FrCfgRoot::setUpLocale()
{
    setUpLocale(QLocale(FrCfgSettings().locale()));
}
