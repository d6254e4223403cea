#pragma once

#include <QtGlobal>

namespace fiscal {

// VAT rate of a section or a position (the value of tag 1199).
enum TaxRate : quint8 {
    TaxRateNone = 0,
    TaxRateVat18 = 1,
    TaxRateVat10 = 2,
    TaxRateVat18118 = 3,
    TaxRateVat10110 = 4,
    TaxRateVat0 = 5,
    TaxRateNoVat = 6,
};

} // namespace fiscal
