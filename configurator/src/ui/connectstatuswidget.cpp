/*
 * Shows the link state as a LED picture and a text, both drawn from one flag. The owner sets the
 * flag, a double click flips it, and either way the display is rebuilt from it.
 */
#include "ui/connectstatuswidget.h"
#include "ui_connectstatuswidget.h"

#include "settings/frportsettings.h"

#include <QEvent>

ConnectStatusWidget::ConnectStatusWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::ConnectStatusWidget)
{
    ui->setupUi(this);
    // Double clicks land on the two child widgets, so they are watched from here; setupUi() must
    // have created them first.
    ui->lbIcon->installEventFilter(this);
    ui->lbDescription->installEventFilter(this);
    updateStatus();
}

ConnectStatusWidget::~ConnectStatusWidget()
{
    delete ui;
}

void ConnectStatusWidget::setConnected(bool connected)
{
    m_connected = connected;
    updateStatus();
}

void ConnectStatusWidget::updateStatus()
{
    const FrPortSettings settings;
    if (m_connected) {
        const QString place = settings.tcpUse() ? settings.tcpPlace() : settings.portName();
        ui->lbDescription->setText(tr("connected to %1").arg(place));
        ui->lbIcon->setPixmap(QPixmap(QStringLiteral(":/icons/greenled.png")));
    } else {
        ui->lbDescription->setText(tr("disconnected"));
        ui->lbIcon->setPixmap(QPixmap(QStringLiteral(":/icons/redled.png")));
    }
}

bool ConnectStatusWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick
        && (watched == ui->lbIcon || watched == ui->lbDescription)) {
        // Flips the same flag that isConnected() returns, and the next setConnected() overwrites
        // it. Returning true ends the handling of the click here.
        m_connected = !m_connected;
        updateStatus();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
