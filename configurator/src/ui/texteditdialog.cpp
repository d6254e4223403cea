/*
 * Puts a caller's text into a form as plain text, so markup in it is shown literally; the close
 * button ends the dialog as accepted.
 */
#include "ui/texteditdialog.h"
#include "ui_texteditdialog.h"

TextEditDialog::TextEditDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::TextEditDialog)
{
    ui->setupUi(this);
    connect(ui->pbClose, &QPushButton::clicked, this, &QDialog::accept);
}

TextEditDialog::~TextEditDialog()
{
    delete ui;
}

void TextEditDialog::setText(const QString &title, const QString &text)
{
    if (!title.isEmpty())
        setWindowTitle(title);
    ui->textEdit->setPlainText(text);
}
