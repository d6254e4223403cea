#pragma once

#include "vorncore/zundersettingstable.h"

#include <QList>

namespace core {

// Sections (departments) with their names and tax numbers (table 7).
class FrSectionsTable : public ZunderSettingsTable
{
public:
    static constexpr int NUMBER = 7;
    enum Field { Name = 1, Tax = 2 };

    FrSectionsTable();

    // Every section, the first entry being section 1, as section maps; true.
    bool getSections(QList<QVariant> &sections) const;
    // The list's entries become sections 1, 2, ... in order; sections it does not
    // reach are cleared. Entries beyond the last section are left out.
    void setSections(const QList<QVariant> &sections);

    bool getSectionName(int section, QString &name) const;
    bool getSectionTax(int section, int &tax) const;
};

} // namespace core
