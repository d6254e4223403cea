#pragma once

#include "widgets/programming/programmingeditorwidget.h"

namespace Ui {
class CachierEditorWidget;
}

// The cashiers tab: the fiscal core's cashiers, whose passwords enter the register's modes.
class CachierEditorWidget : public ProgrammingEditorWidget
{
    Q_OBJECT
public:
    explicit CachierEditorWidget(QWidget *parent = nullptr);
    ~CachierEditorWidget() override;

private:
    Ui::CachierEditorWidget *ui;
};
