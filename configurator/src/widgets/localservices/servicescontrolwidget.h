#pragma once

#include <QHash>
#include <QWidget>

#include <functional>
#include <memory>

class QTimer;
class QToolButton;
class QtServiceController;
class ServiceControlThread;

namespace Ui {
class ServicesControlWidget;
}

// The strip that installs, starts, stops and uninstalls the services manager, with a lamp
// that is green while it runs. It asks the manager for its state every 2000 ms, so that
// changes made elsewhere show. The manager may take seconds to answer, so every call to it
// runs in a thread of its own and the strip shows the answer when it comes; while an
// action is under way its buttons are disabled. A svcwarden that runs outside the system's
// services manager lights the lamp too, but is offered neither a start nor a stop, which
// that manager could not carry out. A greyed button says why in its tool tip, and a line
// below the buttons says what keeps them greyed (ServiceButtonReasons). Where svcwarden
// announces itself is closed to an account that is not the profile's owner (nor root):
// unless the system's manager runs it, the lamp is grey there, since it may run unseen.
class ServicesControlWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ServicesControlWidget(QWidget *parent = nullptr);
    ~ServicesControlWidget() override;

    // As the last state check found it, under the system's services manager or outside it.
    bool isServiceRunning() const;

Q_SIGNALS:
    // Before a start; nothing waits for the answer.
    bool beforeStarting();
    // After every state check: whether the manager runs (see isServiceRunning).
    void started(bool running);

private Q_SLOTS:
    void registreService();
    void unregistreService();
    void startService();
    void stopService();
    void checkServiceState();

private:
    enum class Outcome { NotApplicable, Done, Failed };
    struct Result
    {
        Outcome outcome;
        // Why it failed, when that is known; shown below the failure's text.
        QString reason {};
    };
    using Action = std::function<Result(QtServiceController &)>;

    static Result result(bool done, const QString &reason = QString());
    // The action in the controller's thread; then the box and a state check, unless it no
    // longer applied.
    void runAction(const Action &action, const QString &doneText, const QString &failedText);
    void actionEnded(const Result &result, const QString &doneText, const QString &failedText);
    void stateRead(bool installed, bool running, bool runningOutside, const QString &failure);
    // Polled every two seconds, a failing read would fill the log.
    void logReadOutcome(const QString &failure);
    void showState();
    // Enabled when there is no reason against it; the tip then says the reason.
    void offer(QToolButton *button, const QString &reason);

    Ui::ServicesControlWidget *ui;
    std::unique_ptr<ServiceControlThread> m_service;
    QTimer *m_pollTimer;
    bool m_installed = false;
    bool m_running = false;
    bool m_runningOutside = false;
    bool m_presenceHidden = false;
    bool m_reading = false;
    // A check was asked for while a read was under way: that read's answer may be old.
    bool m_readAgain = false;
    bool m_acting = false;
    QString m_readFailure;
    // The form's tool tips, as plain text.
    QHash<QToolButton *, QString> m_toolTips;
};
