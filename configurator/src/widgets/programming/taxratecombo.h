#pragma once

#include <QtGlobal>

class QComboBox;

// A combo box that offers the named VAT rates, item n - 1 for rate n.
namespace taxratecombo {

void fill(QComboBox *combo);
// A rate without a name leaves the combo without a current item.
void show(QComboBox *combo, uint rate);
// 0 while the combo has no current item.
uint shown(const QComboBox *combo);
// The width at which the combo shows each of its rates whole: its style's size hint falls a
// few pixels short of the room its field leaves for the text.
int wholeWidth(const QComboBox *combo);

} // namespace taxratecombo
