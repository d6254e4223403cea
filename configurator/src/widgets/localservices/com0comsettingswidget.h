#pragma once

#include <QWidget>

#include <memory>
#include <optional>

class Com0ComController;

namespace core {
class ZunderExternalApi;
}

namespace Ui {
class Com0ComSettingsWidget;
}

// The virtual serial port pair through which a point-of-sale program that can only open a
// COM port reaches the register: side A for the client, side B for the core service. The
// service's end of the lowest pair is kept as "hostRs" in "settings.zunder", which kovar reads
// at its next start; the panel brings that key in line with the pairs when it is built and
// after each of its buttons. While com0com's setup library is not ready the panel is disabled.
class Com0ComSettingsWidget : public QWidget
{
    Q_OBJECT
public:
    explicit Com0ComSettingsWidget(QWidget *parent = nullptr);
    ~Com0ComSettingsWidget() override;

private Q_SLOTS:
    void checkPorts();
    void createPorts();
    void removePorts();

private:
    // Loads the setup library on every call until it is ready; null until then.
    Com0ComController *controller();
    // No value: no pair, and the key goes. The object is written only when it changes.
    void storeHostRs(const std::optional<QString> &hostRs);

    Ui::Com0ComSettingsWidget *ui;
    std::unique_ptr<Com0ComController> m_controller;
    core::ZunderExternalApi *m_api;
};
