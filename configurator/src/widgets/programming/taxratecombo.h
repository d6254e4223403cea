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

} // namespace taxratecombo
