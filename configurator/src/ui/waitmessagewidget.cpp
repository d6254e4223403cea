/*
 * Shows a frameless box with a text, placed once at construction, whose progress bar stays hidden
 * until progressRange is called.
 */
#include "ui/waitmessagewidget.h"
#include "ui_waitmessagewidget.h"

#include <QGuiApplication>
#include <QScreen>

WaitMessageWidget::WaitMessageWidget(QWidget *parent)
    : QDialog(parent, Qt::ToolTip)
    , ui(new Ui::WaitMessageWidget)
{
    ui->setupUi(this);
    // A window of its own: centred over the parent, or on the primary screen without one.
    if (parent) {
        // A window is placed in screen coordinates, hence mapToGlobal. A box of 200 by 100 over a
        // parent of 800 by 600 starts at 300, 250 within it.
        move(parent->mapToGlobal(
                QPoint(parent->width() / 2 - width() / 2, parent->height() / 2 - height() / 2)));
    } else if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        move(screen->geometry().center() - rect().center());
    }
    ui->progressBar->setValue(0);
    ui->progressBar->hide();
}

WaitMessageWidget::~WaitMessageWidget()
{
    delete ui;
}

void WaitMessageWidget::setText(const QString &text)
{
    ui->label->setText(text);
}

QString WaitMessageWidget::text() const
{
    return ui->label->text();
}

void WaitMessageWidget::progressRange(int min, int max)
{
    ui->progressBar->setValue(1);
    ui->progressBar->show();
    // Qt resets the bar if its current value lies outside the new range.
    ui->progressBar->setRange(min, max);
}

void WaitMessageWidget::progressValue(int value)
{
    ui->progressBar->setValue(value);
}
