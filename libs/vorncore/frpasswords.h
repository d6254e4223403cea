#pragma once

#include "vorncore/zundersettingstable.h"

namespace core {

// Cashiers and their passwords (table 3), one cashier a row; the row number is
// the cashier's number. A row whose cells all hold their empty defaults is unused.
class FrPasswords : public ZunderSettingsTable
{
public:
    static constexpr int NUMBER = 3;
    enum Field { Password = 1, Name = 2, Inn = 3 };

    FrPasswords();

    // Whether the stored cashiers changed since the mark was last cleared. The mark
    // belongs to the process, not to the object.
    bool isChanged() const;
    void setIsChanged(bool changed);

protected:
    void contentSaved(bool changed) override;
};

} // namespace core
