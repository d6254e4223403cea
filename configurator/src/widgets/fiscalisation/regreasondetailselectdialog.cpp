/*
 * Shows the re-registration reasons as a table of check boxes and turns the checked ones back into
 * a mask. The constructor makes one row per reason and stores that reason's bits in the check
 * item; selectedMask computes its result from those items, so the model is the only record of the
 * choice.
 */
#include "widgets/fiscalisation/regreasondetailselectdialog.h"
#include "ui_regreasondetailselectdialog.h"

#include "frcfgroot.h"
#include "settings/reregreason.h"
#include "ui/uiprompts.h"

#include <QHeaderView>
#include <QStandardItemModel>

namespace {

// Holds a reason's mask on its check item, so that selectedMask needs neither the reason list nor
// the row order.
constexpr int MaskRole = Qt::UserRole + 1;
constexpr int CheckColumnWidth = 32;

} // namespace

RegReasonDetailSelectDialog::RegReasonDetailSelectDialog(quint32 mask, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::RegReasonDetailSelectDialog)
    , m_model(new QStandardItemModel(this))
{
    ui->setupUi(this);
    m_model->setHorizontalHeaderLabels({QString(), tr("Описание")});
    for (const ReRegReason &reason : reRegistrationReasons()) {
        auto *check = new QStandardItem;
        check->setCheckable(true);
        // A start mask of 0x6 checks the reasons with mask 0x2 and 0x4.
        check->setCheckState((mask & reason.mask()) ? Qt::Checked : Qt::Unchecked);
        check->setData(reason.mask(), MaskRole);
        m_model->appendRow({check, new QStandardItem(reason.text())});
    }
    // The model comes first: column 0 has to exist before its width can be set.
    ui->tableView->setModel(m_model);
    // Narrower than a header section usually gets: the column holds only the boxes.
    ui->tableView->horizontalHeader()->setMinimumSectionSize(CheckColumnWidth);
    ui->tableView->setColumnWidth(0, CheckColumnWidth);
    // The long reasons wrap; their rows follow the width of the dialog.
    ui->tableView->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
}

RegReasonDetailSelectDialog::~RegReasonDetailSelectDialog()
{
    delete ui;
}

quint32 RegReasonDetailSelectDialog::selectedMask() const
{
    quint32 mask = 0;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QStandardItem *check = m_model->item(row, 0);
        if (check->checkState() == Qt::Checked)
            mask |= check->data(MaskRole).toUInt();
    }
    return mask;
}

void RegReasonDetailSelectDialog::on_pbOk_clicked()
{
    // With nothing checked the dialog stays open after the warning, so a caller that sees it
    // accepted gets a mask other than 0.
    if (selectedMask() != 0) {
        accept();
        return;
    }
    RootSingleton<FrCfgRoot>::instance()->prompts().warning(
            this, tr("Внимание"),
            tr("Необходимо выбрать хотя бы один код причины перерегистрации"));
}
