#pragma once

#include <QDialog>

namespace Ui {
class TextEditDialog;
}

// Shows a longer text under a title of the caller's choice.
class TextEditDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TextEditDialog(QWidget *parent = nullptr);
    ~TextEditDialog() override;

    // An empty title keeps the one the dialog has.
    void setText(const QString &title, const QString &text);

private:
    Ui::TextEditDialog *ui;
};
