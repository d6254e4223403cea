#pragma once

#include <QScrollArea>

namespace Ui {
class CheckWidget;
}

// The last-receipt page: shows the picture of the receipt printed last.
class CheckWidget : public QScrollArea
{
    Q_OBJECT
public:
    explicit CheckWidget(QWidget *parent = nullptr);
    ~CheckWidget() override;

signals:
    void checkRecieved();

private:
    Ui::CheckWidget *ui;
};
