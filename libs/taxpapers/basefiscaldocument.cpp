/*
 * Turns a check and the registration data into the tags of a fiscal document. buildCheckDocument
 * empties the map, then adds the header, the sums by money type and by VAT rate, the positions if
 * asked, and the check's own tags, so the registration data has to be set before it runs. Header
 * and sums pass through insert, which filters them; positions and the check's own tags go straight
 * into the map, where one tag can stand several times.
 */
#include "taxpapers/basefiscaldocument.h"

#include "taxpapers/basecheck.h"
#include "taxpapers/fiscaldocpropertytemplateloader.h"
#include "taxpapers/moneyrule.h"

#include <QDateTime>
#include <QMap>

namespace fiscal {

namespace {

// The callers pass the check's text first, so it wins over the registration data. A text of spaces
// counts as missing, and when both are blank the empty result makes insert skip the tag.
QString firstNonBlank(const QString &first, const QString &second)
{
    return first.trimmed().isEmpty() ? second.trimmed() : first.trimmed();
}

PropertyTag moneyTypeTag(MoneyType type)
{
    switch (type) {
    case MoneyTypeCash:
        return PropertyTag::Cash;
    case MoneyTypeElectronic:
        return PropertyTag::Electronic;
    case MoneyTypePrepaid:
        return PropertyTag::Prepaid;
    case MoneyTypeCredit:
        return PropertyTag::Credit;
    case MoneyTypeOther:
        return PropertyTag::OtherPayment;
    // Tag 0 stands for a money type without a tag; buildCheckDocument tests for it before adding a
    // sum.
    default:
        return PropertyTag(0);
    }
}

} // namespace

BaseFiscalDocument::BaseFiscalDocument(bool bso)
    : m_bso(bso)
{ }

BaseFiscalDocument::~BaseFiscalDocument() = default;

void BaseFiscalDocument::insert(PropertyTag tag, const QVariant &value)
{
    // Only texts are tested for being blank: a sum of 0 comes as a map and goes on to create.
    if (value.type() == QVariant::String && value.toString().trimmed().isEmpty())
        return;
    if (const PFiscalDocProperty property = FiscalDocPropertyTemplateLoader::create(tag, value))
        m_properties.insert(tag, property);
}

void BaseFiscalDocument::buildCheckDocument(const BaseCheck &check, bool withOperations)
{
    m_properties.clear();
    const RegData &reg = m_regData;
    insert(PropertyTag::UserName, reg.userName());
    insert(PropertyTag::UserInn, firstNonBlank(check.userInn(), reg.userInn()));
    insert(PropertyTag::RegNumber, firstNonBlank(check.regNumber(), reg.regNumeber()));
    insert(PropertyTag::PaymentAddress, reg.paymentAddress());
    insert(PropertyTag::PaymentPlace, reg.paymentPlace());
    insert(PropertyTag::KktSerial, reg.cashBoxSerial().trimmed());
    insert(PropertyTag::FsNumber, reg.fsNumber().trimmed());
    insert(PropertyTag::BoxId, reg.boxId());
    insert(PropertyTag::FnsSite, reg.fnsSite());
    insert(PropertyTag::SenderEmail, reg.userEMail());
    insert(PropertyTag::OfdInn, reg.ofdInn().trimmed());
    insert(PropertyTag::OfdName, reg.ofdName());
    insert(PropertyTag::Cashier, firstNonBlank(check.cashier(), reg.cashier()));
    insert(PropertyTag::CashierInn, firstNonBlank(check.cashierInn(), reg.cashierInn()));
    if (reg.fdfVersion())
        insert(PropertyTag::FfdVersion, reg.fdfVersion());
    if (check.type() != PaymentTypeUnknown)
        insert(PropertyTag::CalcSign, uint(check.type()));
    insert(PropertyTag::DateTime, QDateTime::currentDateTime());

    insert(PropertyTag::Total, check.operationsTotal().toMap());
    // The cash a check records is what stays in the drawer: the change goes back.
    QMap<PropertyTag, qtkit::FixNumber> byMoneyType = {
            {PropertyTag::Cash, MoneyRule::zero()}, {PropertyTag::Electronic, MoneyRule::zero()}};
    // Cash and electronic start at 0, so both are offered to insert even when nothing was paid
    // that way.
    for (const CheckPayment &payment : check.payments()) {
        const PropertyTag tag = moneyTypeTag(payment.moneyType());
        if (tag != PropertyTag(0))
            byMoneyType[tag]
                    = MoneyRule::add(byMoneyType.value(tag, MoneyRule::zero()), payment.sum());
    }
    // Has to follow the loop, when all cash is summed up. With a total of 80, 100 in cash is
    // recorded as 80; 100 paid electronically would leave cash at -20, which the floor turns into
    // 0.
    byMoneyType[PropertyTag::Cash] = MoneyRule::max(
            MoneyRule::zero(),
            MoneyRule::subtract(byMoneyType.value(PropertyTag::Cash), check.change()));
    for (auto it = byMoneyType.cbegin(); it != byMoneyType.cend(); ++it)
        insert(it.key(), it.value().toMap());

    const QList<CheckOperation> operations = check.operations();
    const QList<qtkit::FixNumber> amounts = check.operationTotals();
    // The VAT of a rate is worked out once on the sum of its positions.
    QMap<int, qtkit::FixNumber> byTaxNumber;
    // Amounts and positions pair up by index, and the amounts already hold each position's share
    // of a check discount.
    for (int i = 0; i < operations.size(); ++i) {
        const int taxNumber = operations.at(i).taxNumber();
        if (CheckOperation::taxTagOf(taxNumber) != PropertyTag(0))
            byTaxNumber[taxNumber] = MoneyRule::add(byTaxNumber.value(taxNumber, MoneyRule::zero()),
                                                    amounts.at(i));
    }
    for (auto it = byTaxNumber.cbegin(); it != byTaxNumber.cend(); ++it) {
        const PropertyTag tag = CheckOperation::taxTagOf(it.key());
        // Tags 1104 and 1105 hold the sum itself, the others the VAT in it.
        const bool sumItself = tag == PropertyTag::Vat0 || tag == PropertyTag::NoVat;
        insert(tag,
               (sumItself ? it.value() : MoneyRule::vatOf(it.value(), quint8(it.key()))).toMap());
    }

    if (withOperations) {
        for (int i = 0; i < operations.size(); ++i)
            m_properties.insert(PropertyTag::Item, operations.at(i).toItemProperty(amounts.at(i)));
    }
    // Clones keep the document apart from the check's own property objects. Inserted last, they
    // are what property() returns when the same tag was also set above.
    for (const PFiscalDocProperty &property : check.properties())
        m_properties.insert(property->tag(), property->clone());
}

} // namespace fiscal
