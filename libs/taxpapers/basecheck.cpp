/*
 * Keeps the positions, payments and tags of a check and works the sums out from them at each call,
 * so no total is stored that could go stale. The figures flow through the virtual operationsTotal
 * and operationTotals: a kind of check that overrides them changes the balance, the change, the
 * payment state and the map as well. A check is restored by fromMap, which picks the class, and
 * readDocument, which fills the shared fields and then hands the map to setDocumentMap for the
 * rest.
 */
#include "taxpapers/basecheck.h"

#include "taxpapers/check.h"
#include "taxpapers/correctioncheck.h"
#include "taxpapers/mapreader.h"
#include "taxpapers/moneyrule.h"

#include <QDebug>

namespace fiscal {

const QSet<quint8> VALID_CHECK_TYPES = {1, 2, 3, 4, 5, 6, 7, 8, 9};

namespace {

const QString DocumentKey = QStringLiteral("document");
const QString CheckTypeKey = QStringLiteral("checkType");
const QString PaymentTypeKey = QStringLiteral("paymentType");
const QString BsoKey = QStringLiteral("bso");
const QString UserInnKey = QStringLiteral("userInn");
const QString RegNumberKey = QStringLiteral("regNumber");
const QString CashierKey = QStringLiteral("cashier");
const QString CashierInnKey = QStringLiteral("cashierInn");
const QString PositionsKey = QStringLiteral("positions");
const QString AmountKey = QStringLiteral("amount");
const QString PaymentsKey = QStringLiteral("payments");
const QString TotalKey = QStringLiteral("total");
const QString ChangeKey = QStringLiteral("change");
const QString PropertiesKey = QStringLiteral("properties");
const QString OpenedKey = QStringLiteral("opened");
const QString PrintableKey = QStringLiteral("printable");
const QString StringsKey = QStringLiteral("strings");

} // namespace

BaseCheck::BaseCheck() = default;

BaseCheck::~BaseCheck() = default;

// The type byte decides the class, so it is read before the object exists: 6 gives a Check, 7 a
// CorrectionCheck.
PBaseCheck BaseCheck::fromMap(const QVariantMap &map)
{
    MapReader reader(map, "check");
    const QVariantMap document = reader.map(DocumentKey);
    reader.report();
    if (document.isEmpty())
        return PBaseCheck();
    const quint64 checkType = MapReader(document, "check").number(CheckTypeKey, 0xFF);
    PBaseCheck check(checkType > 6 ? static_cast<BaseCheck *>(new CorrectionCheck)
                                   : static_cast<BaseCheck *>(new Check));
    // The object is complete by now, so the virtual setDocumentMap at the end of readDocument
    // reaches the kind's own version; called from the base constructor it would not.
    check->readDocument(document);
    return check;
}

// The newest equal position alone decides. With equal positions of 5 and then 2, taking back 3
// fails and taking back 2 removes the second one.
bool BaseCheck::stornoOperation(const CheckOperation &operation)
{
    for (int i = m_operations.size() - 1; i >= 0; --i) {
        CheckOperation &existing = m_operations[i];
        if (!existing.equil(operation))
            continue;
        if (existing.quantity() < operation.quantity())
            return false;
        existing.setQuantity(existing.quantity() - operation.quantity());
        // Removal ends the life of what existing refers to, so the loop must be left right after
        // it.
        if (existing.quantity().value() == 0)
            m_operations.removeAt(i);
        return true;
    }
    return false;
}

// An equal position wins even over a newer one that only shares the name, so the newest name match
// is just remembered while the search goes on.
CheckOperation BaseCheck::findOperation(const CheckOperation &operation) const
{
    const CheckOperation *sameName = nullptr;
    for (auto it = m_operations.crbegin(); it != m_operations.crend(); ++it) {
        if (it->equil(operation))
            return *it;
        if (!sameName && it->itemName() == operation.itemName())
            sameName = &*it;
    }
    return sameName ? *sameName : CheckOperation();
}

// Merging gives each money type a single entry, on which payment and stornoPayment build by
// stopping at the first match: cash 100 and then cash 50 make one entry of 150.
void BaseCheck::addPayment(const CheckPayment &payment)
{
    for (CheckPayment &existing : m_payments) {
        if (existing.moneyType() == payment.moneyType()) {
            existing.setSum(MoneyRule::add(existing.sum(), payment.sum()));
            return;
        }
    }
    m_payments << payment;
}

bool BaseCheck::stornoPayment(const CheckPayment &payment)
{
    for (int i = 0; i < m_payments.size(); ++i) {
        CheckPayment &existing = m_payments[i];
        if (existing.moneyType() != payment.moneyType())
            continue;
        if (existing.sum() < payment.sum())
            return false;
        existing.setSum(MoneyRule::subtract(existing.sum(), payment.sum()));
        // An entry at zero has to go, because discountsBlocked takes a list with entries in it as
        // a payment made.
        if (existing.sum().value() == 0)
            m_payments.removeAt(i);
        return true;
    }
    return false;
}

CheckPayment BaseCheck::payment(MoneyType moneyType) const
{
    for (const CheckPayment &existing : m_payments) {
        if (existing.moneyType() == moneyType)
            return existing;
    }
    return CheckPayment(moneyType, MoneyRule::zero());
}

qtkit::FixNumber BaseCheck::paid() const
{
    qtkit::FixNumber sum = MoneyRule::zero();
    for (const CheckPayment &existing : m_payments)
        sum = MoneyRule::add(sum, existing.sum());
    return sum;
}

bool BaseCheck::hasOperations() const
{
    return !m_operations.isEmpty();
}

// Taking back the last payment lifts the first block. The second looks at the last position alone,
// so a later position with another method lifts it.
bool BaseCheck::discountsBlocked() const
{
    return !m_payments.isEmpty() || (!m_operations.isEmpty() && m_operations.last().method() == 7);
}

quint8 BaseCheck::paymentState() const
{
    const qtkit::FixNumber total = operationsTotal();
    // The total is tested before the payments, so money paid on a total of 0 or less still gives
    // NothingToPay. With a total of 100, paying 70 gives PaymentDue, 100 FullyPaid and 120
    // Overpaid.
    if (!hasOperations() || total.value() <= 0)
        return NothingToPay;
    const qtkit::FixNumber sum = paid();
    if (sum < total)
        return PaymentDue;
    return sum == total ? FullyPaid : Overpaid;
}

qtkit::FixNumber BaseCheck::operationsTotal() const
{
    qtkit::FixNumber sum = MoneyRule::zero();
    for (const CheckOperation &operation : m_operations)
        sum = MoneyRule::add(sum, operation.total());
    return sum;
}

qtkit::FixNumber BaseCheck::balance() const
{
    return MoneyRule::max(MoneyRule::zero(), MoneyRule::subtract(operationsTotal(), paid()));
}

qtkit::FixNumber BaseCheck::change() const
{
    // A negative total counts as 0, or the change would exceed the money paid: with a total of -30
    // and 50 paid it is 50, not 80.
    const qtkit::FixNumber total = MoneyRule::max(MoneyRule::zero(), operationsTotal());
    return MoneyRule::max(MoneyRule::zero(), MoneyRule::subtract(paid(), total));
}

QList<qtkit::FixNumber> BaseCheck::operationTotals() const
{
    QList<qtkit::FixNumber> totals;
    for (const CheckOperation &operation : m_operations)
        totals << operation.total();
    return totals;
}

bool BaseCheck::offerPropertyToOperations(const PFiscalDocProperty &property)
{
    CheckOperation *last = lastOperation();
    return last && last->fromProperty(property);
}

// The pointer leads into the list and holds only until positions are added or removed.
CheckOperation *BaseCheck::lastOperation()
{
    return m_operations.isEmpty() ? nullptr : &m_operations.last();
}

bool BaseCheck::addProperty(const PFiscalDocProperty &property)
{
    if (!property || !property->hasValue())
        return false;
    // The tags with a case here end up in fields or positions and return at once, so they bypass
    // acceptsProperty and m_properties.
    switch (property->tag()) {
    case PropertyTag::Item: {
        bool ok = false;
        const CheckOperation operation = CheckOperation::fromItemProperty(property, &ok);
        if (ok)
            m_operations << operation;
        return ok;
    }
    case PropertyTag::Cashier:
        m_cashier = property->value().toString();
        return true;
    case PropertyTag::CashierInn:
        m_cashierInn = property->value().toString();
        return true;
    case PropertyTag::UserInn:
        m_userInn = property->value().toString();
        return true;
    case PropertyTag::RegNumber:
        m_regNumber = property->value().toString();
        return true;
    default:
        break;
    }
    // Position tags are refused here because they go to a position, through
    // offerPropertyToOperations.
    if (CheckOperation::isOperationTag(property->tag()) || !acceptsProperty(property->tag()))
        return false;
    m_properties.set(property);
    return true;
}

QVariantMap BaseCheck::toMap(bool bso, bool full) const
{
    QVariantList positions;
    // The virtual call brings in what the kind of check adds, so an amount can differ from the
    // position's own total.
    const QList<qtkit::FixNumber> amounts = operationTotals();
    for (int i = 0; i < m_operations.size(); ++i) {
        QVariantMap position = m_operations.at(i).toMap();
        position.insert(AmountKey, amounts.value(i, MoneyRule::zero()).toMap());
        positions << position;
    }
    QVariantList payments;
    for (const CheckPayment &payment : m_payments)
        payments << payment.toMap();

    QVariantMap document = {{CheckTypeKey, uint(m_checkType)},
                            {PaymentTypeKey, uint(m_type)},
                            {BsoKey, bso},
                            {UserInnKey, m_userInn},
                            {RegNumberKey, m_regNumber},
                            {CashierKey, m_cashier},
                            {CashierInnKey, m_cashierInn},
                            {PositionsKey, positions},
                            {PaymentsKey, payments},
                            {TotalKey, operationsTotal().toMap()},
                            {ChangeKey, change().toMap()},
                            {PropertiesKey, m_properties.toMaps()}};
    // readDocument marks these three keys as optional, unlike the others it reads.
    if (full) {
        document.insert(OpenedKey, m_opened);
        document.insert(PrintableKey, m_printable);
        document.insert(StringsKey, m_printableStrings);
    }
    return {{DocumentKey, document}};
}

void BaseCheck::setDocumentMap(const QVariantMap &) { }

// Covers the shared fields only; a kind compares its own on top, as Check does with its discount.
// The lists compare in order.
bool BaseCheck::sameAs(const BaseCheck &other) const
{
    return m_printable == other.m_printable && m_opened == other.m_opened
           && m_checkType == other.m_checkType && m_type == other.m_type
           && m_cashier == other.m_cashier && m_cashierInn == other.m_cashierInn
           && m_userInn == other.m_userInn && m_regNumber == other.m_regNumber
           && m_operations == other.m_operations && m_payments == other.m_payments
           && m_printableStrings == other.m_printableStrings && m_properties == other.m_properties;
}

// The lists of strings, positions and payments are emptied first, so reading replaces them. Total,
// change and bso are not read here: the sums follow again from the positions and payments.
void BaseCheck::readDocument(const QVariantMap &document)
{
    MapReader reader(document, "check");
    m_checkType = quint8(reader.number(CheckTypeKey, 0xFF));
    m_type = PaymentType(reader.number(PaymentTypeKey, 0xFF));
    m_userInn = reader.text(UserInnKey);
    m_regNumber = reader.text(RegNumberKey);
    m_cashier = reader.text(CashierKey);
    m_cashierInn = reader.text(CashierInnKey);
    m_opened = reader.flag(OpenedKey, MapReader::Optional);
    m_printable = reader.flag(PrintableKey, MapReader::Optional);
    m_printableStrings.clear();
    for (const QVariant &text : reader.list(StringsKey, MapReader::Optional))
        m_printableStrings << text.toString();
    m_operations.clear();
    for (const QVariant &position : reader.list(PositionsKey)) {
        CheckOperation operation;
        operation.setMap(position.toMap());
        m_operations << operation;
    }
    m_payments.clear();
    for (const QVariant &payment : reader.list(PaymentsKey)) {
        CheckPayment restored;
        restored.setMap(payment.toMap());
        m_payments << restored;
    }
    const int skipped = m_properties.setMaps(reader.list(PropertiesKey));
    reader.report();
    if (skipped)
        qWarning() << "check lost" << skipped << "unreadable properties";
    // Comes last, so the kind's own reader finds the shared fields already filled.
    setDocumentMap(document);
}

} // namespace fiscal
