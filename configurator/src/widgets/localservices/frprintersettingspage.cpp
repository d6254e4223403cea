/*
 * Offers the printer kinds, the computer's serial ports and a fixed set of baud rates, and carries
 * one settings record between the fields and the fiscal core. reload() fills the fields, keeps the
 * record in m_settings and sets m_loaded, which save() requires; save() puts the chosen values
 * into that record, while saveDefaults() starts from a fresh one. Both go through send(), which
 * reloads after a success so that the page shows what the core holds. The selected kind decides
 * whether port and baud rate can be changed.
 */
#include "widgets/localservices/frprintersettingspage.h"
#include "ui_frprintersettingspage.h"

#include "bus/cashboxbuscontroller.h"
#include "frcfgroot.h"
#include "ui/requestfailuretext.h"
#include "ui/typededits.h"
#include "ui/uiprompts.h"
#include "ui/unreadfields.h"

#include "slipprint/rs232printersettings.h"
#include "zunderclient/zunderexternalapi.h"

#include <QSerialPortInfo>

namespace {

// Both ends are included. A stored kind outside the range, such as 12, finds no item: the box
// stays empty and save() leaves that kind as it was.
constexpr int FirstKind = 1;
constexpr int LastKind = 11;
// Compared as text with the stored rate, so the entries must be plain digits. 115200 finds its
// item; 250000 finds none and leaves the box empty.
const char *const BaudRates[]
        = {"1200", "2400", "4800", "9600", "14400", "19200", "38400", "57600", "115200"};

FrCfgRoot *root()
{
    return RootSingleton<FrCfgRoot>::instance();
}

} // namespace

FrPrinterSettingsPage::FrPrinterSettingsPage(QWidget *parent)
    : QGroupBox(parent)
    , ui(new Ui::FrPrinterSettingsPage)
    , m_api(root()->busController()->createZunderApi(this))
{
    ui->setupUi(this);

    core::FrPrinterSettings kind;
    frprint::Rs232PrinterSettings printer;
    // Each kind is turned into a printer model, whose description gives the name to show. The kind
    // goes along as item data because the index differs from it: index 0 holds kind 1.
    for (int k = FirstKind; k <= LastKind; ++k) {
        kind.setType(core::PrinterDeviceType(k));
        printer.setModel(kind.printerModel());
        ui->cbPrinterModel->addItem(printer.printerInfo().name(), k);
    }
    // Taken once, when the page is built: a port that appears later is not in the list.
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &port : ports)
        ui->cbPrinterPort->addItem(port.portName());
    for (const char *rate : BaudRates)
        ui->cbPrinterBaudRate->addItem(QLatin1String(rate));
    // Until the settings are read the fields show no value: the first items and the form's
    // numbers are not the fiscal core's printer.
    UnreadFields::prepare(ui->sbSymbolsPerLine);
    UnreadFields::prepare(ui->sbEmptyStrings);
    // Has to follow the filling of the lists, because a combo box selects the first item added to
    // it when it was empty.
    showUnread();
    m_edits = new TypedEdits(title(), this);
    m_edits->watch({ui->cbPrinterModel, ui->cbPrinterPort, ui->cbPrinterBaudRate,
                    ui->sbSymbolsPerLine, ui->sbEmptyStrings});

    // Only now: the unread page keeps the port and baud rate enabled.
    connect(ui->cbPrinterModel, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &FrPrinterSettingsPage::printerModelChanged);
    connect(ui->pbDefaults, &QPushButton::released, this, &FrPrinterSettingsPage::saveDefaults);
}

FrPrinterSettingsPage::~FrPrinterSettingsPage()
{
    delete ui;
}

void FrPrinterSettingsPage::changeEvent(QEvent *event)
{
    QGroupBox::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
}

void FrPrinterSettingsPage::printerModelChanged(int idx)
{
    // With nothing selected the index is -1, the item data is invalid and the kind comes out as 0,
    // so byKind() is asked about 0 as well.
    const auto kind = quint8(ui->cbPrinterModel->itemData(idx).toUInt());
    enableSerialFields(frprint::PrinterInfo::byKind(kind).hasSerialPort());
}

void FrPrinterSettingsPage::enableSerialFields(bool enabled)
{
    const QList<QWidget *> serialFields {ui->lBaudRate, ui->lPort, ui->cbPrinterPort,
                                         ui->cbPrinterBaudRate};
    for (QWidget *field : serialFields)
        field->setEnabled(enabled);
}

void FrPrinterSettingsPage::reload()
{
    // Covers the whole method, since both the failed and the successful path change the watched
    // fields.
    const TypedEdits::ProgramChange change(*m_edits);
    root()->showWaitWidget(tr("Loading printer settings"));
    // A separate record takes the answer, so a failed read does not touch m_settings.
    core::FrPrinterSettings record;
    const bool ok = m_api->getPrinterSettings(record);
    // Closed before the result is looked at, so the wait window is gone on both paths before a
    // message can appear.
    root()->closeWaitWidget();
    if (!ok) {
        showUnread();
        root()->prompts().critical(
                this, tr("Printer settings loading"),
                RequestFailureText::forRequest(
                        tr("Настройки принтера не загружены: поля очищены, и запись недоступна "
                           "до загрузки."),
                        *m_api, tr("Обновить"),
                        tr("Settings loading timeout. Check services are started.")));
        return;
    }
    // findData() gives -1 for a kind not in the list, which empties the box instead of leaving the
    // previous printer selected. The port and the baud rate below work the same way.
    ui->cbPrinterModel->setCurrentIndex(
            ui->cbPrinterModel->findData(int(record.type()), Qt::UserRole, Qt::MatchExactly));
    // Also when no kind was shown before and none is now: the fields follow the kind read.
    printerModelChanged(ui->cbPrinterModel->currentIndex());
    // The list holds bare port names, so a stored "/dev/ttyS0" is looked up as "ttyS0".
    ui->cbPrinterPort->setCurrentIndex(ui->cbPrinterPort->findText(
            QString(record.portName()).remove(QStringLiteral("/dev/")), Qt::MatchExactly));
    ui->cbPrinterBaudRate->setCurrentIndex(
            ui->cbPrinterBaudRate->findText(QString::number(record.baudrate()), Qt::MatchExactly));
    ui->sbSymbolsPerLine->setValue(record.symbolsPerLine());
    ui->sbEmptyStrings->setValue(record.emptyStringsEtEnd());
    m_settings = record;
    m_loaded = true;
    m_edits->settle();
}

void FrPrinterSettingsPage::showUnread()
{
    // Clearing the kind can call printerModelChanged(-1), which may disable the serial fields.
    // They are therefore enabled after this loop, not before it.
    for (QComboBox *box : {ui->cbPrinterModel, ui->cbPrinterPort, ui->cbPrinterBaudRate})
        box->setCurrentIndex(-1);
    UnreadFields::clear(ui->sbSymbolsPerLine);
    UnreadFields::clear(ui->sbEmptyStrings);
    // No kind is known to have no serial port.
    enableSerialFields(true);
    m_loaded = false;
}

void FrPrinterSettingsPage::save()
{
    // A record that was never read would go out with the fields' blanks as defaults.
    if (!m_loaded) {
        root()->prompts().warning(this, tr("Printer settings saving"),
                                  tr("Настройки принтера ещё не загружены из фискального ядра, "
                                     "поэтому ничего не записано. Нажмите \"Обновить\", "
                                     "внесите изменения и нажмите \"Записать\"."));
        return;
    }
    // A box left empty shows a stored value the page has no item for: it stays as stored
    // rather than going out as kind 0, no port or baud rate 0, which the fiscal core
    // takes for a reset to its defaults.
    if (ui->cbPrinterBaudRate->currentIndex() >= 0)
        m_settings.setBaudrate(int(ui->cbPrinterBaudRate->currentText().toUInt()));
    // The kind is taken from the item data; the index would be one too low.
    if (ui->cbPrinterModel->currentIndex() >= 0)
        m_settings.setType(core::PrinterDeviceType(ui->cbPrinterModel->currentData().toUInt()));
    if (ui->cbPrinterPort->currentIndex() >= 0)
        m_settings.setPortName(ui->cbPrinterPort->currentText());
    if (UnreadFields::hasValue(ui->sbSymbolsPerLine))
        m_settings.setSymbolsPerLine(ui->sbSymbolsPerLine->value());
    if (UnreadFields::hasValue(ui->sbEmptyStrings))
        m_settings.setEmptyStringsEtEnd(ui->sbEmptyStrings->value());
    // After a failed send m_loaded stays true, so the user can press the button again without
    // reading first.
    send(m_settings, tr("Настройки принтера не записаны: в полях осталось введённое."),
         tr("Записать"));
}

void FrPrinterSettingsPage::saveDefaults()
{
    // Uses nothing from the stored record, so it needs no earlier read and does not look at
    // m_loaded. Apart from the kind, the values are those of a newly built record.
    core::FrPrinterSettings defaults;
    defaults.setType(core::DefaultPrinter);
    send(defaults, tr("Настройки принтера по умолчанию не записаны."), ui->pbDefaults->text());
}

void FrPrinterSettingsPage::send(const core::FrPrinterSettings &settings, const QString &notDone,
                                 const QString &button)
{
    root()->showWaitWidget(tr("Saving printer settings"));
    const bool ok = m_api->setPrinterSettings(settings);
    root()->closeWaitWidget();
    if (ok) {
        // Replaces the fields with what the core now holds. If this read fails, the page goes back
        // to unread although the write itself succeeded.
        reload();
        return;
    }
    root()->prompts().critical(this, tr("Printer settings saving"),
                               RequestFailureText::forRequest(
                                       notDone, *m_api, button,
                                       tr("Settings saving timeout. Check services are started.")));
}
