#pragma once

#include <QWidget>

namespace Ui {
class ServicesControlWidget;
}

// The strip that installs, starts, stops and uninstalls the services manager.
class ServicesControlWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ServicesControlWidget(QWidget *parent = nullptr);
    ~ServicesControlWidget() override;

private:
    Ui::ServicesControlWidget *ui;
};
