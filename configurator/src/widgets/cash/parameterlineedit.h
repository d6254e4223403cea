#pragma once

#include <QString>
#include <QWidget>

class ProviderParameter;

namespace Ui {
class ParameterLineEdit;
}

// One payment detail of a provider: its prompt over an input line that takes any text.
class ParameterLineEdit : public QWidget
{
    Q_OBJECT
public:
    // Shows the parameter's prompt and value. Name and prompt are copied: the parameter
    // belongs to a provider that the panel replaces while this widget may still live.
    // Without a parameter, name and prompt are empty.
    explicit ParameterLineEdit(const ProviderParameter *parameter, QWidget *parent = nullptr);
    ~ParameterLineEdit() override;

    QString name() const { return m_name; }
    QString label() const { return m_label; }
    QString text() const;
    void setText(const QString &text);

private:
    Ui::ParameterLineEdit *ui;
    QString m_name;
    QString m_label;
};
