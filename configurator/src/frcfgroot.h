#pragma once

#include "rootsingleton.h"

#include <QLocale>
#include <QObject>

#include <memory>
#include <vector>

class CashboxBusController;
class FrCommandsController;
class MainWindow;
class QTranslator;
class SessionManager;
class UiPrompts;
class WaitMessageWidget;

// The configurator's one process-wide object: it owns the register's command controller,
// the bus client and the prompts, creates the application, the log and the translators,
// and runs the main window. Every page reaches its collaborators through it
// (RootSingleton<FrCfgRoot>::instance()).
class FrCfgRoot
    : public QObject
    , public RootSingleton<FrCfgRoot>
{
    Q_OBJECT
public:
    FrCfgRoot(int &argc, char **argv);
    // Tests hand the root a command controller of their own; the root owns it.
    FrCfgRoot(int &argc, char **argv, FrCommandsController *commandsController);
    ~FrCfgRoot() override;

    // False when another instance runs: the user has been told, and nothing was started.
    bool init();
    // Shows the main window and runs the event loop; returns its exit code.
    int exec();

    FrCommandsController *commandsController() const { return m_commandsController; }
    CashboxBusController *busController() const { return m_busController; }
    UiPrompts &prompts() const { return *m_prompts; }
    // Why the configurator is not on the message bus and what to do about it; empty while
    // it is.
    QString busProblem() const;
    // busProblem in one line, for the status bar.
    QString busProblemHeadline() const;
    // What an account that is not the profile's owner is told while the bus keeps it out
    // (ProfileOwnerNotice); empty otherwise, also once its access works.
    QString profileNotice() const;
    // Tests put a recorder in place of the real prompts.
    void setPrompts(std::unique_ptr<UiPrompts> prompts);

    // The window that shows the wait boxes: exec sets it while the event loop runs; tests
    // that drive pages without exec set it themselves.
    void setMainWindow(MainWindow *window) { m_mainWindow = window; }
    // Null, showing nothing, while there is no main window.
    WaitMessageWidget *showWaitWidget(const QString &text);
    void closeWaitWidget();

    void startCommandsController();
    void stopCommandsController();

Q_SIGNALS:
    void needShowFrRs232Settings();

public Q_SLOTS:
    // Installs the translators of the locale in place of those of the last call, and UTF-8
    // as the codec for the locale.
    void setUpLocale(const QLocale &locale);
    // With the locale of the configurator's settings.
    void setUpLocale();

private:
    // The translators of the locale in place of those installed before; the codec stays.
    void installTranslators(const QLocale &locale);
    // The main window's wait box steps aside while a prompt is shown.
    void watchPrompts();

    MainWindow *m_mainWindow = nullptr;
    FrCommandsController *m_commandsController;
    SessionManager *m_sessionManager;
    CashboxBusController *m_busController;
    std::unique_ptr<UiPrompts> m_prompts;
    // The translators of the locale set up last; each one deleted is taken out of the
    // application.
    std::vector<std::unique_ptr<QTranslator>> m_translators;
};
