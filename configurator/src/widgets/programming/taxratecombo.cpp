/*
 * Maps VAT rates to combo box items and back, and measures the room the items need. show() and
 * shown() rely on fill() having run once on an empty combo, since it appends.
 */
#include "widgets/programming/taxratecombo.h"

#include "widgets/programming/sectionsmodel.h"

#include <QComboBox>
#include <QStyle>
#include <QStyleOptionComboBox>

namespace taxratecombo {

void fill(QComboBox *combo)
{
    for (uint rate = 1; rate <= SectionsModel::RATE_COUNT; ++rate)
        combo->addItem(SectionsModel::rateText(rate));
}

void show(QComboBox *combo, uint rate)
{
    // Rate 6 selects item 5; 0 and 7 select none, which shown() turns into 0.
    combo->setCurrentIndex(rate >= 1 && rate <= SectionsModel::RATE_COUNT ? int(rate) - 1 : -1);
}

uint shown(const QComboBox *combo)
{
    return uint(combo->currentIndex() + 1);
}

int wholeWidth(const QComboBox *combo)
{
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.frame = combo->hasFrame();
    option.subControls = QStyle::SC_All;
    const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                       QStyle::SC_ComboBoxEditField, combo);
    // With a 120 pixel option, a 95 pixel field and a 200 pixel text, 25 + 200 + 2 gives 227.
    int widest = 0;
    for (int i = 0; i < combo->count(); ++i)
        widest = qMax(widest, combo->fontMetrics().horizontalAdvance(combo->itemText(i)));
    // The style draws the text a pixel in from each side of the field.
    return qMax(combo->sizeHint().width(), option.rect.width() - field.width() + widest + 2);
}

} // namespace taxratecombo
