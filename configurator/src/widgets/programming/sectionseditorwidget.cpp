/*
 * Edits the fiscal core's sections in a table and its tax rates in six combo boxes. The base class
 * loads and writes the sections; load() and save() run it first and go on to the tax table only
 * when it succeeds. load() sets m_taxMapLoaded once the tax table has been read, and save() does
 * not write that table without it. Loading and the two layout slots fill the combos through
 * taxratecombo, and save() reads them back through it.
 */
#include "widgets/programming/sectionseditorwidget.h"
#include "ui_sectionseditorwidget.h"

#include "ui/typededits.h"
#include "widgets/programming/sectionsmodel.h"
#include "widgets/programming/taxratecombo.h"
#include "widgets/programming/taxratedelegate.h"

#include "zunderclient/zunderexternalapi.h"

#include <QDebug>

SectionsEditorWidget::SectionsEditorWidget(QWidget *parent)
    : ProgrammingEditorWidget(parent)
    , ui(new Ui::SectionsEditorWidget)
{
    auto *model = new SectionsModel(this);
    ui->setupUi(this);
    ui->tvSections->setItemDelegateForColumn(SectionsModel::TaxColumn, new TaxRateDelegate(this));
    attach(model, ui->tvSections, ui->lvEditDescriptionIcon, ui->lvEditDescription,
           tr("Список отделов"));
    // The position in this list is the tax number less one: cbTax1 is item 0 and tax 1. Loading,
    // saving and the layouts count on this order.
    m_taxCombos = {ui->cbTax1, ui->cbTax2, ui->cbTax3, ui->cbTax4, ui->cbTax5, ui->cbTax6};
    for (QComboBox *combo : qAsConst(m_taxCombos)) {
        taxratecombo::fill(combo);
        connect(combo, qOverload<int>(&QComboBox::currentIndexChanged), this,
                &SectionsEditorWidget::onDataChanged);
    }
    // No rate is the fiscal core's until its table is read.
    clearTaxRates();
    m_taxEdits = new TypedEdits(tr("Таблица налогов"), this);
    m_taxEdits->watch({m_taxCombos.cbegin(), m_taxCombos.cend()});
    connect(ui->pbFfd10, &QPushButton::released, this, &SectionsEditorWidget::taxVorn10);
    connect(ui->pbFfd105, &QPushButton::released, this, &SectionsEditorWidget::taxVorn105);
}

SectionsEditorWidget::~SectionsEditorWidget()
{
    delete ui;
}

bool SectionsEditorWidget::load()
{
    // What the combos show is no longer the fiscal core's table, whatever comes next.
    m_taxMapLoaded = false;
    // Lives until load() returns, so it spans the clearing of the combos on a failure as well as
    // their filling.
    const TypedEdits::ProgramChange change(*m_taxEdits);
    if (!ProgrammingEditorWidget::load()) {
        clearTaxRates();
        return false;
    }
    const std::optional<core::VornTaxMap> taxMap = model()->api()->getTaxMap();
    if (!taxMap) {
        qWarning() << "The tax table could not be read; its combos are emptied";
        clearTaxRates();
        return fail(tr("Список отделов загружен, но таблицу налогов загрузить не удалось: её "
                       "поля очищены, и она не будет записана."),
                    tr("Обновить"));
    }
    m_taxMapLoaded = true;
    for (int i = 0; i < m_taxCombos.size(); ++i)
        taxratecombo::show(m_taxCombos.at(i), (*taxMap)[quint8(i + 1)]);
    m_taxEdits->settle();
    return true;
}

bool SectionsEditorWidget::save()
{
    if (!ProgrammingEditorWidget::save())
        return false;
    model()->readBack();
    if (!m_taxMapLoaded) {
        return fail(tr("Список отделов записан. Таблица налогов не записана: она ещё не "
                       "загружена из фискального ядра. Нажмите \"Обновить\", проверьте её и "
                       "нажмите \"Записать\"."));
    }
    core::VornTaxMap taxMap;
    // With the fourth item chosen in cbTax3, i is 2 and shown() gives 4, so tax 3 is set to rate
    // 4. A combo without a choice gives rate 0.
    for (int i = 0; i < m_taxCombos.size(); ++i)
        taxMap.setRate(quint8(i + 1), fiscal::TaxRate(taxratecombo::shown(m_taxCombos.at(i))));
    if (!model()->api()->setTaxMap(taxMap)) {
        return fail(tr("Список отделов записан, но таблицу налогов записать не удалось."),
                    tr("Записать"));
    }
    // Reached only when both parts were written; a failed tax table leaves its edits unsettled.
    m_taxEdits->settle();
    return true;
}

QString SectionsEditorWidget::alsoNotLoaded() const
{
    return QLatin1Char(' ') + tr("Таблица налогов не загружена.");
}

QString SectionsEditorWidget::alsoNotSaved() const
{
    return QLatin1Char(' ') + tr("Таблица налогов не записана.");
}

void SectionsEditorWidget::clearTaxRates()
{
    for (QComboBox *combo : qAsConst(m_taxCombos))
        taxratecombo::show(combo, 0);
}

void SectionsEditorWidget::showTaxRates(const TaxRates &rates)
{
    for (int i = 0; i < m_taxCombos.size(); ++i)
        taxratecombo::show(m_taxCombos.at(i), rates.at(size_t(i)));
}

void SectionsEditorWidget::taxVorn10()
{
    // Entry i belongs to tax i + 1: tax 1 gets rate 5, the fifth item. m_taxMapLoaded stays as it
    // was, so a layout chosen before a successful load is shown but not written.
    showTaxRates({5, 2, 1, 6, 4, 3});
}

void SectionsEditorWidget::taxVorn105()
{
    showTaxRates({1, 2, 3, 4, 5, 6});
}
