#pragma once

#include <QWidget>

namespace core {
class ZunderExternalApi;
}

namespace Ui {
class VemoModeWidget;
}

// The driver's operating mode: the local register through the fiscal core, or the fiscal server through kovar.
class VemoModeWidget : public QWidget
{
    Q_OBJECT
public:
    explicit VemoModeWidget(QWidget *parent = nullptr);
    ~VemoModeWidget() override;

private:
    Ui::VemoModeWidget *ui;
    core::ZunderExternalApi *m_api;
};
