/*
 * Fills the form's lists with the choices for a serial line and converts between their current
 * items and Rs232PortSettings. Each item carries its value as item data: setSettings finds items
 * by that data and settings reads it back, so the captions play no part. A new choice in a list
 * reaches setIsChanged, which sets the flag and never clears it.
 */
#include "ui/rs232settingswidget.h"
#include "ui_rs232settingswidget.h"

#include <QSerialPort>
#include <QSerialPortInfo>

namespace {

// findData returns -1 for a value that is not in the list, and setCurrentIndex(-1) clears the
// selection.
void selectData(QComboBox *list, const QVariant &value)
{
    list->setCurrentIndex(list->findData(value));
}

// A list without a current item has invalid data, which toInt turns into 0.
int currentInt(const QComboBox *list)
{
    return list->currentData().toInt();
}

} // namespace

RS232SettingsWidget::RS232SettingsWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::RS232SettingsWidget)
{
    // setupUi comes first: it creates the lists and connects the on_ slots by name, so the filling
    // below already runs the change handlers.
    ui->setupUi(this);
    const QList<qint32> rates = QSerialPortInfo::standardBaudRates();
    for (qint32 rate : rates)
        ui->cbBaudrate->addItem(QString::number(rate), rate);
    // The enum values are stored as int, and setSettings casts to int as well, so that findData
    // compares like with like.
    ui->cbParity->addItem(QStringLiteral("NONE"), int(QSerialPort::NoParity));
    ui->cbParity->addItem(QStringLiteral("EVEN"), int(QSerialPort::EvenParity));
    ui->cbParity->addItem(QStringLiteral("ODD"), int(QSerialPort::OddParity));
    ui->cbFlow->addItem(QStringLiteral("No"), int(QSerialPort::NoFlowControl));
    ui->cbFlow->addItem(QStringLiteral("Hardware"), int(QSerialPort::HardwareControl));
    ui->cbFlow->addItem(QStringLiteral("Software"), int(QSerialPort::SoftwareControl));
    for (int bits : {5, 6, 7, 8})
        ui->cbDataBits->addItem(QString::number(bits), bits);
    // Positions differ from the enum's numbers here: "1,5" is second in the list but has the value
    // 3, and "2" is third with the value 2. Only the item data may be used.
    ui->cbStopBit->addItem(QStringLiteral("1"), int(QSerialPort::OneStop));
    ui->cbStopBit->addItem(QStringLiteral("1,5"), int(QSerialPort::OneAndHalfStop));
    ui->cbStopBit->addItem(QStringLiteral("2"), int(QSerialPort::TwoStop));
    reloadPorts();
}

RS232SettingsWidget::~RS232SettingsWidget()
{
    delete ui;
}

void RS232SettingsWidget::setSettings(const qtkit::Rs232PortSettings &settings)
{
    selectData(ui->cbPortName, settings.portName());
    selectData(ui->cbBaudrate, settings.baudRate());
    selectData(ui->cbDataBits, int(settings.dataBits()));
    selectData(ui->cbParity, int(settings.parity()));
    selectData(ui->cbFlow, int(settings.flowControl()));
    selectData(ui->cbStopBit, int(settings.stopBits()));
}

qtkit::Rs232PortSettings RS232SettingsWidget::settings() const
{
    qtkit::Rs232PortSettings settings;
    settings.setPortName(ui->cbPortName->currentData().toString());
    settings.setBaudRate(currentInt(ui->cbBaudrate));
    settings.setDataBits(QSerialPort::DataBits(currentInt(ui->cbDataBits)));
    settings.setParity(QSerialPort::Parity(currentInt(ui->cbParity)));
    settings.setFlowControl(QSerialPort::FlowControl(currentInt(ui->cbFlow)));
    settings.setStopBits(QSerialPort::StopBits(currentInt(ui->cbStopBit)));
    return settings;
}

void RS232SettingsWidget::reloadPorts()
{
    // Emptying and refilling the list moves its current index, so a reload can set the changed
    // flag without the user choosing a port.
    ui->cbPortName->clear();
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &port : ports)
        ui->cbPortName->addItem(port.portName(), port.portName());
}

void RS232SettingsWidget::setIsChanged()
{
    m_changed = true;
}

void RS232SettingsWidget::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Only the texts that come from the form are redone; the captions added in the constructor are
    // fixed literals.
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
}

void RS232SettingsWidget::on_tbReloadPorts_clicked()
{
    reloadPorts();
}

void RS232SettingsWidget::on_cbPortName_currentIndexChanged(int)
{
    setIsChanged();
}

void RS232SettingsWidget::on_cbBaudrate_currentIndexChanged(int)
{
    setIsChanged();
}

void RS232SettingsWidget::on_cbParity_currentIndexChanged(int)
{
    setIsChanged();
}

void RS232SettingsWidget::on_cbFlow_currentIndexChanged(int)
{
    setIsChanged();
}

void RS232SettingsWidget::on_cbDataBits_currentIndexChanged(int)
{
    setIsChanged();
}

void RS232SettingsWidget::on_cbStopBit_currentIndexChanged(int)
{
    setIsChanged();
}
