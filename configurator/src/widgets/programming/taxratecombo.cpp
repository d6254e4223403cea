#include "widgets/programming/taxratecombo.h"

#include "widgets/programming/sectionsmodel.h"

#include <QComboBox>

namespace taxratecombo {

void fill(QComboBox *combo)
{
    for (uint rate = 1; rate <= SectionsModel::RATE_COUNT; ++rate)
        combo->addItem(SectionsModel::rateText(rate));
}

void show(QComboBox *combo, uint rate)
{
    combo->setCurrentIndex(rate >= 1 && rate <= SectionsModel::RATE_COUNT ? int(rate) - 1 : -1);
}

uint shown(const QComboBox *combo)
{
    return uint(combo->currentIndex() + 1);
}

} // namespace taxratecombo
