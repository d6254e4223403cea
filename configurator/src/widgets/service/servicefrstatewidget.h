#pragma once

#include <QWidget>

namespace core {
class ZunderExternalApi;
}

namespace Ui {
class ServiceFrStateWidget;
}

// The fiscal core's full state as a table.
class ServiceFrStateWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ServiceFrStateWidget(QWidget *parent = nullptr);
    ~ServiceFrStateWidget() override;

private:
    Ui::ServiceFrStateWidget *ui;
    core::ZunderExternalApi *m_api;
};
