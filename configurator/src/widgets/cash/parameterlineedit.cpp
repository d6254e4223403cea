/*
 * Shows one payment detail and holds what the user types in the input line itself; edits are not
 * written back to the parameter, so callers read them through text().
 */
#include "widgets/cash/parameterlineedit.h"
#include "ui_parameterlineedit.h"

#include "widgets/cash/providerparameter.h"

ParameterLineEdit::ParameterLineEdit(const ProviderParameter *parameter, QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::ParameterLineEdit)
{
    ui->setupUi(this);
    // A null parameter still leaves a usable input, because setupUi has already run.
    if (!parameter)
        return;
    m_name = parameter->name();
    m_label = parameter->label();
    ui->label->setText(m_label);
    ui->lineEdit->setText(parameter->value());
}

ParameterLineEdit::~ParameterLineEdit()
{
    delete ui;
}

QString ParameterLineEdit::text() const
{
    return ui->lineEdit->text();
}

void ParameterLineEdit::setText(const QString &text)
{
    ui->lineEdit->setText(text);
}
