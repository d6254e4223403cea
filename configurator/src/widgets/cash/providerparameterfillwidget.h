#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QWidget>

class ParameterLineEdit;
class ProviderInfo;

namespace Ui {
class ProviderParameterFillWidget;
}

// The panel in which the user types the payment details a provider needs: one input line
// per parameter of the provider, in the provider's order. It checks nothing: masks and
// patterns of the parameters are not applied.
class ProviderParameterFillWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ProviderParameterFillWidget(QWidget *parent = nullptr);
    ~ProviderParameterFillWidget() override;

    // Replaces the input lines by those of provider, showing its parameters' values.
    void setProvider(const ProviderInfo &provider);
    // Puts each value into the input lines of the parameter of that name; the other lines
    // keep their text.
    void setValues(const QMap<QString, QString> &values);
    // Every line's text, keyed by its parameter's prompt (byLabel) or name; of two lines
    // with one key, the later one's text.
    QMap<QString, QString> values(bool byLabel) const;

protected:
    void changeEvent(QEvent *event) override;

private:
    Ui::ProviderParameterFillWidget *ui;
    QList<ParameterLineEdit *> m_lineEdits;
};
