/*
 * Builds a table of names and values from one request to the fiscal core, anew on each click. The
 * state itself comes with the answer, while the registration details are taken from an object in
 * the shared storage. The registration, fiscal storage and shift groups are added only when the
 * state has a registration number, a storage number or a non-zero shift number. Small helpers turn
 * dates and fiscal tags into texts, and the rows of every group end up in addStateRow(), which
 * fills the model behind the view.
 */
#include "widgets/service/servicefrstatewidget.h"
#include "ui_servicefrstatewidget.h"

#include "bus/cashboxbuscontroller.h"
#include "frcfgroot.h"
#include "ui/requestfailuretext.h"
#include "ui/uiprompts.h"

#include "relayd/sharedobjectsstorage.h"
#include "taxpapers/fiscaldocpropertytemplateloader.h"
#include "taxpapers/regdata.h"
#include "zunderclient/zunderexternalapi.h"
#include "zunderclient/zunderfullstate.h"

#include <QStandardItemModel>

namespace {

using Tag = fiscal::PropertyTag;

// The width of a receipt line that the flag texts are laid out for.
constexpr int PrintLineWidth = 60;

// The registration flags as the rows list them.
const struct
{
    // The mask tested against the registration data's cashbox flags.
    quint16 bit;
    // The tag whose template supplies the name shown for the flag.
    Tag tag;
} RegistrationFlags[] = {
        {0x004, Tag::AutomaticMode},    {0x010, Tag::BsoMode},        {0x080, Tag::ExciseGoods},
        {0x040, Tag::PrinterInAutomat}, {0x100, Tag::Gambling},       {0x020, Tag::InternetOnly},
        {0x200, Tag::Lottery},          {0x002, Tag::AutonomousMode}, {0x008, Tag::Services},
        {0x001, Tag::Encryption},
};

// The time as the fiscal core gave it, without its offset from UTC, written as the
// register's documents write it.
QString dateTimeText(const QDateTime &dt)
{
    // An invalid time gives an empty text, so its row stays in the table without a value.
    return dt.isValid() ? dt.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")) : QString();
}

QString dateText(const QDate &date)
{
    return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

// The print text of a fiscal tag holding value; empty when the library has no template.
QString printText(const fiscal::FiscalDocPropertyTemplateLoader &loader, Tag tag,
                  const QVariant &value, bool *known)
{
    // Both a missing template and a value the template refuses make *known false. The && keeps
    // setValue() from being called on a missing template, and the callers then leave the row out.
    const auto property = loader[tag];
    *known = property && property->setValue(value);
    return *known ? property->printText(PrintLineWidth).trimmed() : QString();
}

} // namespace

ServiceFrStateWidget::ServiceFrStateWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::ServiceFrStateWidget)
    , m_api(RootSingleton<FrCfgRoot>::instance()->busController()->createZunderApi(this))
    , m_model(new QStandardItemModel(this))
{
    ui->setupUi(this);
    ui->tableView->setModel(m_model);
}

ServiceFrStateWidget::~ServiceFrStateWidget()
{
    // Only the form needs deleting here: the model is a child of this widget, and Qt deletes it
    // with the widget.
    delete ui;
}

void ServiceFrStateWidget::addStateRow(const QString &name, const QString &value,
                                       const QColor &color)
{
    // The background belongs to a single item, so both cells are coloured to make the row look
    // whole. appendRow() passes the ownership of the items to the model.
    auto *nameItem = new QStandardItem(name);
    auto *valueItem = new QStandardItem(value);
    nameItem->setBackground(color);
    valueItem->setBackground(color);
    m_model->appendRow({nameItem, valueItem});
}

void ServiceFrStateWidget::on_pbGetState_clicked()
{
    core::ZunderFullState state;
    if (!m_api->getFullZunderState(state)) {
        // The rows of an earlier request are no longer the fiscal core's state.
        m_model->clear();
        // Shown after the clearing above, because the message says that the table has been
        // cleared.
        RootSingleton<FrCfgRoot>::instance()->prompts().critical(
                this, tr("Cashbox state request"),
                RequestFailureText::forRequest(tr("Состояние не получено: таблица очищена."),
                                               *m_api, ui->pbGetState->text(),
                                               tr("Cashbox state request timeout")));
        return;
    }
    // Without a stored object this stays at its defaults. The registration group is still shown if
    // the state has a registration number, with the values that depend on the object then being
    // defaults.
    fiscal::RegData regData;
    bus::RelaydObject object;
    if (bus::SharedObjectsStorage().get(fiscal::RegData::BUS_OBJECT_NAME, object))
        regData.setMap(object.content());

    // clear() removes the column headers along with the rows, so the labels have to be set again
    // each time.
    m_model->clear();
    m_model->setHorizontalHeaderLabels({tr("Name"), tr("Value")});
    addRow(tr("Dt"), dateTimeText(state.dt()));
    addRow(tr("Serial number"), state.serial());
    addRow(tr("Cashbox version"), state.cashboxVersion());
    if (!state.regNumber().isEmpty())
        addRegistrationRows(state.regNumber(), regData);
    if (!state.fsStatus().fsNumber().isEmpty())
        addFsRows(state.fsStatus());
    if (state.cycle() != 0)
        addCycleRows(state);
    // Done last, because the width is worked out from the rows present at the time of the call.
    ui->tableView->resizeColumnToContents(0);
}

void ServiceFrStateWidget::addRow(const QString &name, const QString &value)
{
    addStateRow(name, value, QColor(Qt::white));
}

void ServiceFrStateWidget::addGroupRow(const QString &name)
{
    addStateRow(name, QString(), QColor(Qt::gray));
}

void ServiceFrStateWidget::addRegistrationRows(const QString &regNumber,
                                               const fiscal::RegData &regData)
{
    const fiscal::FiscalDocPropertyTemplateLoader loader;
    // Set anew by each printText() call, so it has to be checked before the next one.
    bool known = false;
    addGroupRow(tr("Cashbox reg data"));
    // This number comes from the fiscal core's state; the rows below it come from the shared
    // registration data.
    addRow(tr("Reg number"), regNumber);
    addRow(tr("Reg date"), dateText(regData.regDate()));
    addRow(tr("User name"), regData.userName());
    addRow(tr("User Inn"), regData.userInn());
    addRow(tr("User e-mail"), regData.userEMail());
    // Left out when the tag cannot be printed, unlike the plain fields below, which are listed
    // even when empty.
    const QString agents = printText(loader, Tag::AgentFlags, int(regData.agentFlags()), &known);
    if (known)
        addRow(tr("Agent flags"), agents);
    QStringList flags;
    for (const auto &flag : RegistrationFlags) {
        const auto property = loader[flag.tag];
        // Only the template's name is needed here, so no value is set. Flags 0x024 give the names
        // for AutomaticMode (0x004) and InternetOnly (0x020), in the order of the table; a flag
        // without a template is skipped.
        if (property && (regData.cashboxRegistrationFlags() & flag.bit))
            flags << property->name().trimmed();
    }
    addRow(tr("Cashbox reg flags"), flags.join(QStringLiteral(", ")));
    const QString taxes = printText(loader, Tag::TaxSystems, uint(regData.taxes()), &known);
    if (known)
        addRow(tr("Tax systems"), taxes);
    addRow(tr("Box id"), regData.boxId());
    addRow(tr("Reg cashier name"), regData.cashier());
    addRow(tr("Reg cashier inn"), regData.cashierInn());
    addRow(tr("Payment address"), regData.paymentAddress());
    addRow(tr("Payment place"), regData.paymentPlace());
    addRow(tr("Ofd name"), regData.ofdName());
    addRow(tr("Ofd inn"), regData.ofdInn());
    addRow(tr("Fns site"), regData.fnsSite());
    // The storage number noted in the registration data. The next group shows the number of the
    // storage the state reports, so the two can be compared.
    addRow(tr("Registered with fs"), regData.fsNumber());
}

void ServiceFrStateWidget::addFsRows(const fiscal::FsStatus &fs)
{
    addGroupRow(tr("Fs data"));
    addRow(tr("Fs number"), fs.fsNumber());
    addRow(tr("Fs version"), fs.fsVersion());
    // Closed is tested first, so a storage that is both fiscalized and closed is shown as closed.
    addRow(tr("Fs phase"), fs.closed()       ? tr("Closed")
                           : fs.fiscalized() ? tr("Fiscalized")
                                             : tr("Not fiscalized"));
    if (fs.hasDocumentData())
        addRow(tr("Has document data"), tr("Has document data"));
    addRow(tr("Cycle"), fs.cycleIsOpen() ? tr("Opened") : tr("Cycle Closed"));
    addRow(tr("Last document"),
           QStringLiteral("# %1 [%2]")
                   .arg(QString::number(fs.lastDocNumber()), dateTimeText(fs.lastDocDt())));
    // Built on each call rather than once for the file, so that tr() gives the texts in the
    // language now in use.
    const struct
    {
        quint8 bit;
        QString text;
    } warningBits[] = {{0x80, tr("Critical eeror")},
                       {0x02, tr("30 days")},
                       {0x01, tr("3 days")},
                       {0x08, tr("Ofd timeout")},
                       {0x04, tr("Overflow")}};
    QStringList warnings;
    for (const auto &warning : warningBits) {
        // The texts follow the order of the table, not of the bits: warnings of 0x05 give "3 days,
        // Overflow". Bits missing from the table are not shown, and with no known bit set the
        // whole row is left out.
        if (fs.warnings() & warning.bit)
            warnings << warning.text;
    }
    if (!warnings.isEmpty())
        addRow(tr("Warnings"), warnings.join(QStringLiteral(", ")));
    const fiscal::FsLifeTimeData lifeTime = fs.lifeTime();
    addRow(tr("Available registrations"), QString::number(lifeTime.availableRegistrations()));
    addRow(tr("Complete registrations"), QString::number(lifeTime.completedRegistrations()));
    addRow(tr("Expiration date"), dateText(lifeTime.expirationDt()));
    const fiscal::FsOfdTransportState transport = fs.transportState();
    addRow(tr("Offline docs count"), QString::number(transport.offlineDocsCount()));
    // With no documents waiting there is no first one, so its number and date are not listed.
    if (transport.offlineDocsCount() != 0) {
        addRow(tr("First offline doc"), QString::number(transport.firstDocNumber()));
        addRow(tr("First offline doc date"), dateTimeText(transport.firstDocDt()));
    }
}

void ServiceFrStateWidget::addCycleRows(const core::ZunderFullState &state)
{
    addGroupRow(tr("Cycle data"));
    addRow(tr("Cycle number"), QString::number(state.cycle()));
    addRow(tr("Opened"), dateTimeText(state.cycleOpened()));
    // A missing closing time is taken as a shift still open and gets a text of its own instead of
    // an empty value.
    addRow(tr("Cycle Closed"), state.cycleClosed().isValid() ? dateTimeText(state.cycleClosed())
                                                             : tr("Shift not closed yet"));
    addRow(tr("Last check"), QString::number(state.lastCheckNumber()));
    addRow(tr("Cash"), state.cash().toString());
}
