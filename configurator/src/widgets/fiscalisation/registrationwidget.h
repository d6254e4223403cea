#pragma once

#include <QWidget>

namespace core {
class ZunderExternalApi;
}

namespace Ui {
class RegistrationWidget;
}

// The fiscalisation page: registration and re-registration of the register.
class RegistrationWidget : public QWidget
{
    Q_OBJECT
public:
    explicit RegistrationWidget(QWidget *parent = nullptr);
    ~RegistrationWidget() override;

public slots:
    // Loads the fiscal core's state and registration data into the page.
    void reload();

private:
    Ui::RegistrationWidget *ui;
    core::ZunderExternalApi *m_api;
};
