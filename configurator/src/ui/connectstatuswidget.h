#pragma once

#include <QWidget>

namespace Ui {
class ConnectStatusWidget;
}

// The register link's state in the status bar: a LED and where the link goes.
class ConnectStatusWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ConnectStatusWidget(QWidget *parent = nullptr);
    ~ConnectStatusWidget() override;

    void setConnected(bool connected);
    bool isConnected() const { return m_connected; }
    // Shows the state again, with the place read afresh from the port settings.
    void updateStatus();

    // A double click on the LED or the text toggles what is shown; the link stays as it is.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Ui::ConnectStatusWidget *ui;
    bool m_connected = false;
};
