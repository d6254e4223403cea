#pragma once

#include "widgets/programming/programmingeditorwidget.h"

#include <QList>

#include <array>

namespace Ui {
class SectionsEditorWidget;
}
class QComboBox;
class TypedEdits;

// The sections tab: the fiscal core's sections and, beside them, its tax table, which
// gives each of the six tax numbers a VAT rate. The tax table is written with the
// sections, after them; the marker follows the sections alone, but closing the window and
// a reload ask over a rate changed and not written too.
class SectionsEditorWidget : public ProgrammingEditorWidget
{
    Q_OBJECT
public:
    explicit SectionsEditorWidget(QWidget *parent = nullptr);
    ~SectionsEditorWidget() override;

    bool load() override;
    bool save() override;

protected:
    QString alsoNotLoaded() const override;
    QString alsoNotSaved() const override;

public Q_SLOTS:
    // The layouts of this protocol family's registers for fiscal document formats 1.0 and
    // 1.05; they change the combos only.
    void taxVorn10();
    void taxVorn105();

private:
    using TaxRates = std::array<uint, 6>;
    void showTaxRates(const TaxRates &rates);
    // Rate 0 everywhere: what a combo shows when nothing was loaded.
    void clearTaxRates();

    Ui::SectionsEditorWidget *ui;
    QList<QComboBox *> m_taxCombos;
    // Only a tax table that came from the fiscal core is written back.
    bool m_taxMapLoaded = false;
    TypedEdits *m_taxEdits;
};
