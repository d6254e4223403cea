#pragma once

#include "widgets/service/devicetablepage.h"

namespace Ui {
class Servicemodemsettingswidget;
}

// The register's GSM modem connection: access point, user name and password in its
// wireless table, read and written in the programming mode. Every save also makes the
// modem the register's network interface. The register stays in the programming mode.
class Servicemodemsettingswidget : public DeviceTablePage
{
    Q_OBJECT
public:
    explicit Servicemodemsettingswidget(QWidget *parent = nullptr);
    ~Servicemodemsettingswidget() override;

    void reload();
    void save();

protected:
    void frCommandAnswerHandler(quint8 cmdCode, quint8 tid, QByteArray ba) override;
    void frModeChanged(quint8 mode, bool error, quint8 code) override;

private Q_SLOTS:
    void saveTimeout();

private:
    // Which operation asked for the programming mode; kept after it has ended.
    enum State { Idle = 0, Reading = 1, Saving = 2 };

    void startReading();
    void writeSettings();

    Ui::Servicemodemsettingswidget *ui;
    int m_state = Idle;
};
