#pragma once

#include <QtGlobal>

namespace fiscal {

// Calculation sign of a check (the value of tag 1054). PaymentTypeUnknown marks the
// check types that have no calculation sign of their own.
enum PaymentType : quint8 {
    PaymentTypeIncome = 0x01,
    PaymentTypeIncomeReturn = 0x02,
    PaymentTypeExpense = 0x03,
    PaymentTypeExpenseReturn = 0x04,
    PaymentTypeUnknown = 0x80,
};

} // namespace fiscal
