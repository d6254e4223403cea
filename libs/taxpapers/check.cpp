/*
 * Adds a discount or surcharge on the whole check to what the base class does. Overriding
 * operationsTotal and operationTotals is enough to carry it into the balance, the change, the
 * payment state and the map's amounts, since the base class asks these two for its figures.
 */
#include "taxpapers/check.h"

#include "taxpapers/mapreader.h"
#include "taxpapers/moneyrule.h"

namespace fiscal {

namespace {

const QString DiscountKey = QStringLiteral("discount");

} // namespace

Check::Check() = default;

Check::Check(const Check &other) = default;

Check &Check::operator=(const Check &other) = default;

bool Check::setLastOperationDiscount(const CheckDiscount &discount)
{
    CheckOperation *last = lastOperation();
    if (last)
        last->setDiscount(discount);
    return last != nullptr;
}

PBaseCheck Check::copy() const
{
    return PBaseCheck(new Check(*this));
}

// Names the base version on purpose: a virtual call would lead back to operationsTotal, which
// calls this method, without end.
qtkit::FixNumber Check::positionsSum() const
{
    return BaseCheck::operationsTotal();
}

qtkit::FixNumber Check::operationsTotal() const
{
    return m_checkDiscount.appliedTo(positionsSum());
}

QList<qtkit::FixNumber> Check::operationTotals() const
{
    QList<qtkit::FixNumber> totals = BaseCheck::operationTotals();
    if (m_checkDiscount.isEmpty())
        return totals;
    // With positions of 100 and 300, a discount of 40 is shared as 10 and 30, leaving 90 and 270;
    // a surcharge gives 110 and 330.
    const QList<qtkit::FixNumber> shares
            = MoneyRule::spread(m_checkDiscount.amountFor(positionsSum()), totals);
    for (int i = 0; i < totals.size(); ++i) {
        if (m_checkDiscount.isDiscount())
            totals[i] = MoneyRule::subtract(totals.at(i), shares.at(i));
        else
            totals[i] = MoneyRule::add(totals.at(i), shares.at(i));
    }
    return totals;
}

QVariantMap Check::toMap(bool bso, bool full) const
{
    QVariantMap map = BaseCheck::toMap(bso, full);
    if (hasCheckDiscount()) {
        // This is a copy of the nested map, so it must be put back after the change.
        QVariantMap document = map.value(QStringLiteral("document")).toMap();
        document.insert(DiscountKey, m_checkDiscount.toMap());
        map.insert(QStringLiteral("document"), document);
    }
    return map;
}

bool Check::operator==(const Check &other) const
{
    return sameAs(other) && m_checkDiscount == other.m_checkDiscount;
}

bool Check::acceptsProperty(PropertyTag tag) const
{
    return tag != PropertyTag::CorrectionType && tag != PropertyTag::CorrectionBasis;
}

void Check::setDocumentMap(const QVariantMap &document)
{
    MapReader reader(document, "check");
    // Reset first, so a map without a discount clears an earlier one.
    m_checkDiscount = CheckDiscount();
    if (reader.has(DiscountKey))
        m_checkDiscount.setMap(reader.map(DiscountKey));
    reader.report();
}

} // namespace fiscal
