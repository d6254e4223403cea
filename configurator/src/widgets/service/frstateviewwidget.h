#pragma once

#include <QWidget>

namespace Ui {
class FrStateViewWidget;
}

// A bare table view of the state views' kind, for a register state shown elsewhere.
class FrStateViewWidget : public QWidget
{
    Q_OBJECT
public:
    explicit FrStateViewWidget(QWidget *parent = nullptr);
    ~FrStateViewWidget() override;

private:
    Ui::FrStateViewWidget *ui;
};
