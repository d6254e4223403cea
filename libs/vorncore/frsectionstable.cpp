/*
 * Converts between section rows and lists of section maps, where the entry at index i belongs to
 * row i + 1. Reading returns empty rows too, so that positions keep matching section numbers.
 * Single lookups leave the output argument untouched when the section does not exist.
 */
#include "vorncore/frsectionstable.h"

#include "zunderclient/section.h"

#include <QDebug>

namespace core {

FrSectionsTable::FrSectionsTable()
    : ZunderSettingsTable(NUMBER)
{ }

bool FrSectionsTable::getSections(QList<QVariant> &sections) const
{
    sections.clear();
    for (int row = 1; row <= rowCount(); ++row)
        sections.append(Section(fiscal::TaxRate(number(row, Tax)), text(row, Name)).toMap());
    return true;
}

void FrSectionsTable::setSections(const QList<QVariant> &sections)
{
    if (sections.size() > rowCount())
        qWarning() << sections.size() << "sections given, the table holds" << rowCount();
    for (int row = 1; row <= rowCount(); ++row) {
        // With 3 entries and 5 rows, rows 1 to 3 are refilled and rows 4 and 5 stay cleared.
        clearRow(row);
        if (row > sections.size())
            continue;
        Section section;
        section.setMap(sections.at(row - 1).toMap());
        setValue(row, Tax, uint(section.tax()));
        setValueCutting(row, Name, section.name());
    }
}

bool FrSectionsTable::getSectionName(int section, QString &name) const
{
    if (!isValidCell(section, Name))
        return false;
    name = text(section, Name);
    return true;
}

bool FrSectionsTable::getSectionTax(int section, int &tax) const
{
    if (!isValidCell(section, Tax))
        return false;
    tax = int(number(section, Tax));
    return true;
}

} // namespace core
