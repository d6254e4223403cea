/*
 * Flattens registration data into a list of tagged properties, in a fixed order: the single values
 * first, then the operating flags as yes or no. Both groups pass through one add step, which drops
 * a tag when the template loader returns no property for it. The list can therefore be shorter
 * than the two tables, and a position in it does not identify a tag.
 */
#include "zunderclient/registrationproperties.h"

#include "taxpapers/fiscaldocpropertytemplateloader.h"
#include "taxpapers/regdata.h"

#include <QVariant>

namespace core {

namespace {

using Tag = fiscal::PropertyTag;

// The operating flags of the registration data, bit by bit.
const struct
{
    // Sixteen bits are needed because the last two flags, 0x100 and 0x200, lie beyond a byte.
    quint16 bit;
    Tag tag;
} OPERATING_FLAGS[] = {
        {0x001, Tag::Encryption},       {0x002, Tag::AutonomousMode}, {0x004, Tag::AutomaticMode},
        {0x008, Tag::Services},         {0x010, Tag::BsoMode},        {0x020, Tag::InternetOnly},
        {0x040, Tag::PrinterInAutomat}, {0x080, Tag::ExciseGoods},    {0x100, Tag::Gambling},
        {0x200, Tag::Lottery},
};

} // namespace

QList<QSharedPointer<fiscal::FiscalDocPropertyBase>> RegistrationProperties::fromRegData(
        const fiscal::RegData &regData)
{
    // The flag sets and the format version are cast to uint, so their variants hold plain unsigned
    // numbers.
    const QList<QPair<Tag, QVariant>> values = {
            {Tag::UserInn, regData.userInn()},
            {Tag::UserName, regData.userName()},
            {Tag::RegNumber, regData.regNumeber()},
            {Tag::BoxId, regData.boxId()},
            {Tag::FnsSite, regData.fnsSite()},
            {Tag::SenderEmail, regData.userEMail()},
            {Tag::PaymentAddress, regData.paymentAddress()},
            {Tag::PaymentPlace, regData.paymentPlace()},
            {Tag::OfdInn, regData.ofdInn()},
            {Tag::OfdName, regData.ofdName()},
            {Tag::AgentFlags, uint(regData.agentFlags())},
            {Tag::TaxSystems, uint(regData.taxes())},
            {Tag::KktSerial, regData.cashBoxSerial()},
            {Tag::FsNumber, regData.fsNumber()},
            {Tag::Cashier, regData.cashier()},
            {Tag::CashierInn, regData.cashierInn()},
            {Tag::KktFfdVersion, uint(regData.fdfVersion())},
    };

    QList<QSharedPointer<fiscal::FiscalDocPropertyBase>> properties;
    const auto add = [&properties](Tag tag, const QVariant &value) {
        // A value the tag refuses (too long, say) is left out rather than sent wrong.
        const auto property = fiscal::FiscalDocPropertyTemplateLoader::create(tag, value);
        if (property)
            properties.append(property);
    };
    for (const auto &value : values)
        add(value.first, value.second);
    // A cleared flag is passed on as false, not left out. Flags 0x005 give true for Encryption and
    // AutomaticMode and false for the other eight.
    for (const auto &flag : OPERATING_FLAGS)
        add(flag.tag, (regData.cashboxRegistrationFlags() & flag.bit) != 0);
    return properties;
}

} // namespace core
