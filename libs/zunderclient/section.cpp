#include "zunderclient/section.h"

#include "taxpapers/mapreader.h"

namespace core {

namespace {
const QString KEY_TAX = QStringLiteral("tax");
const QString KEY_NAME = QStringLiteral("name");
} // namespace

Section::Section(fiscal::TaxRate tax, const QString &name)
    : m_tax(tax)
    , m_name(name)
{ }

QVariantMap Section::toMap() const
{
    return {{KEY_TAX, uint(m_tax)}, {KEY_NAME, m_name}};
}

bool Section::setMap(const QVariantMap &map)
{
    fiscal::MapReader reader(map, "section");
    // Any byte travels: the fiscal core decides what a rate outside 1 to 6 means.
    m_tax = fiscal::TaxRate(reader.number(KEY_TAX, 0xFF));
    m_name = reader.text(KEY_NAME);
    reader.report();
    return !reader.hasProblems();
}

bool Section::operator==(const Section &other) const
{
    return m_tax == other.m_tax && m_name == other.m_name;
}

} // namespace core
