#pragma once

#include <QDialog>

namespace Ui {
class WaitMessageWidget;
}

// The box a page shows while it waits for the register or the fiscal core: a text and,
// once the first range arrives, a progress bar.
class WaitMessageWidget : public QDialog
{
    Q_OBJECT
public:
    explicit WaitMessageWidget(QWidget *parent = nullptr);
    ~WaitMessageWidget() override;

    void setText(const QString &text);
    QString text() const;

public Q_SLOTS:
    void progressRange(int min, int max);
    void progressValue(int value);

private:
    Ui::WaitMessageWidget *ui;
};
