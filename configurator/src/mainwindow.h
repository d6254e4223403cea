#pragma once

#include "protocol/frstatecommandanswer.h"
#include "protocol/linkfailure.h"
#include "relayd/relaydfailure.h"

#include <QMainWindow>
#include <QPointer>
#include <QVector>

class ConnectStatusWidget;
class ElidedLabel;
class QButtonGroup;
class QLabel;
class SessionManager;
class WaitMessageWidget;

namespace Ui {
class MainWindow;
}

// The configurator's only window: the mode buttons on the left switch the page stack on
// the right (cash, programming, reports, service, fiscalisation, last receipt); the status
// bar shows the register link and the register's mode; the window opens and closes the
// link on the user's demand and shows the wait box of every page.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(SessionManager *sessionManager, QWidget *parent = nullptr);
    ~MainWindow() override;

    // Hides the box shown before (it stays a child of the window) and shows a new one. The
    // box never takes the keyboard: a window of its kind cannot hand it back, and the
    // window would take no keys after it. A synchronous wait takes no input anyway.
    WaitMessageWidget *showWaitWidget(const QString &text);
    void closeWaitWidget();
    // A message box or dialog is shown (true) or answered (false); they may nest. The wait
    // box, which would cover it, steps aside meanwhile and comes back when the wait goes on
    // after the answer.
    void setPromptShown(bool shown);

protected:
    void changeEvent(QEvent *event) override;
    // Edits not written, on any page, are dropped only when the user says so.
    void closeEvent(QCloseEvent *event) override;

private Q_SLOTS:
    void on_serviceModTabs_currentChanged(int index);
    void on_pbServiceModSave_clicked();
    void on_pbServiceModeReload_clicked();
    void frStateGlobalReceiveHandler(FrStateCommandAnswer state);
    void frConnectionPasswordErrorHandler();
    void connectStatHandlere(bool connected);
    void linkFailedHandler(const LinkFailure &failure);
    void on_mainTabs_currentChanged(int index);
    void needShowFrRs232SettingsHandler();
    // No action of the window leads here: the firmware test is kept for service use.
    void on_actFirmwareTest_triggered();
    void connectFr();
    void disconnectFr();
    void checkRecieved();

private:
    void connectControllerSignals();
    void updateWindowTitle();
    void showConnectionPassword();
    void showModeUnknown();
    // Empty: no failure to tell, and the link's state and the register's mode show again.
    void showLinkFailure(const QString &text);
    void showBusFailure();
    // Once, while the bus keeps out an account that starts the configurator on another
    // account's profile folder: whose the folder is and who gives it the bus. An account
    // whose bus works is told nothing.
    void tellWhoseProfile();
    void setUpScrolling();
    void fitPagesToCurrentPage();

    Ui::MainWindow *ui;
    SessionManager *m_sessionManager;
    ConnectStatusWidget *m_statusWidget = nullptr;
    QLabel *m_modeLabel = nullptr;
    QLabel *m_linkLabel = nullptr;
    ElidedLabel *m_busLabel = nullptr;
    bool m_profileNoticeTold = false;
    QPointer<WaitMessageWidget> m_waitWidget;
    int m_promptsShown = 0;
    QButtonGroup *m_modeButtons;
    // The pages' own size policies, which the stack's hidden pages give up meanwhile.
    QVector<QSizePolicy> m_pagePolicies;
};
