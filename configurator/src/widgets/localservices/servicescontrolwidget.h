#pragma once

#include <QWidget>

#include <memory>

class QTimer;
class QtServiceController;

namespace Ui {
class ServicesControlWidget;
}

// The strip that installs, starts, stops and uninstalls the services manager, with a lamp
// that is green while it runs. It asks the manager for its state every 2000 ms, so that
// changes made elsewhere show.
class ServicesControlWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int POLL_INTERVAL_MS = 2000;

    explicit ServicesControlWidget(QWidget *parent = nullptr);
    ~ServicesControlWidget() override;

    bool isServiceRunning() const;

signals:
    // Before a start; nothing waits for the answer.
    bool beforeStarting();
    // After every state check: whether the manager runs.
    void started(bool running);

private slots:
    void registreService();
    void unregistreService();
    void startService();
    void stopService();
    void checkServiceState();

private:
    // The box after an action, followed by a state check.
    void reportAction(bool done, const QString &doneText, const QString &failedText);

    Ui::ServicesControlWidget *ui;
    std::unique_ptr<QtServiceController> m_controller;
    QTimer *m_pollTimer;
};
