/*
 * Builds positions, discounts and payments for check tests from decimal texts, filling in quantity
 * 1, tax 1 and section 1 unless told otherwise.
 */
#pragma once

#include "taxpapers/checkdiscount.h"
#include "taxpapers/checkoperation.h"
#include "taxpapers/checkpayment.h"

#include "qtkit/fixnumber.h"
#include "support/jsontrip.h"

#include <QVariantMap>

// Sums and quantities are written as decimal texts, as on a receipt.
inline qtkit::FixNumber money(const char *text)
{
    // Counts in hundredths: "10.5" becomes 1050.
    return qtkit::FixNumber(100, QString::fromLatin1(text));
}

// Counts in thousandths, so "0.333" becomes 333 and "2.001" differs from "2".
inline qtkit::FixNumber quantity(const char *text)
{
    return qtkit::FixNumber(1000, QString::fromLatin1(text));
}

inline fiscal::CheckOperation position(const QString &name, const char *price,
                                       const char *count = "1", int tax = 1, int section = 1)
{
    fiscal::CheckOperation operation;
    operation.setItemName(name);
    operation.setPrice(money(price));
    operation.setQuantity(quantity(count));
    operation.setTaxNumber(tax);
    // Derived from the number so that the two cannot disagree.
    operation.setTaxTag(fiscal::CheckOperation::taxTagOf(tax));
    operation.setSection(section);
    return operation;
}

// Percents use the scale of money too: "10.5" is 10.50 percent. With isDiscount false the value is
// a surcharge.
inline fiscal::CheckDiscount discount(bool percent, const char *value, bool isDiscount = true)
{
    fiscal::CheckDiscount result;
    result.setPercent(percent);
    result.setValue(money(value));
    result.setIsDiscount(isDiscount);
    return result;
}

inline fiscal::CheckPayment payment(quint8 type, const char *sum)
{
    return fiscal::CheckPayment(fiscal::MoneyType(type), money(sum));
}
