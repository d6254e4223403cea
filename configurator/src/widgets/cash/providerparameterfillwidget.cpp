/*
 * Turns a provider's parameters into ParameterLineEdit widgets and moves text between those lines
 * and maps of values. setProvider builds the lines and records them in m_lineEdits, the list that
 * setValues and values later walk. setValues therefore has to come after setProvider: values given
 * earlier meet no line and are not kept for later.
 */
#include "widgets/cash/providerparameterfillwidget.h"
#include "ui_providerparameterfillwidget.h"

#include "widgets/cash/parameterlineedit.h"
#include "widgets/cash/providerinfo.h"

#include <QEvent>

ProviderParameterFillWidget::ProviderParameterFillWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::ProviderParameterFillWidget)
{
    ui->setupUi(this);
}

ProviderParameterFillWidget::~ProviderParameterFillWidget()
{
    delete ui;
}

void ProviderParameterFillWidget::setProvider(const ProviderInfo &provider)
{
    // setProvider may run from a signal of a widget of the page while an old line still
    // handles an event, so the old lines are deleted later; they leave the panel at once.
    for (ParameterLineEdit *edit : qAsConst(m_lineEdits)) {
        ui->verticalLayout_2->removeWidget(edit);
        edit->hide();
        edit->deleteLater();
    }
    // Emptied at once, so that values no longer reads lines that still await their deletion.
    m_lineEdits.clear();
    const QList<ProviderParameter> parameters = provider.parameters();
    for (const ProviderParameter &parameter : parameters) {
        auto *edit = new ParameterLineEdit(&parameter, this);
        ui->verticalLayout_2->addWidget(edit);
        m_lineEdits.append(edit);
    }
}

void ProviderParameterFillWidget::setValues(const QMap<QString, QString> &values)
{
    for (ParameterLineEdit *edit : qAsConst(m_lineEdits)) {
        // Looking the entry up tells a missing name from an empty value: a missing one leaves the
        // line alone, an empty one clears it.
        const auto it = values.constFind(edit->name());
        if (it != values.cend())
            edit->setText(it.value());
    }
}

QMap<QString, QString> ProviderParameterFillWidget::values(bool byLabel) const
{
    QMap<QString, QString> values;
    for (const ParameterLineEdit *edit : m_lineEdits)
        values.insert(byLabel ? edit->label() : edit->name(), edit->text());
    return values;
}

void ProviderParameterFillWidget::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
}
