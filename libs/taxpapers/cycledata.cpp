/*
 * Moves a shift's counters, times and sums to and from a QVariantMap and compares two shifts field
 * by field. The sum setters convert through MoneyRule::money, and setMap asks its reader for
 * MoneyScale instead, so it can assign the fields directly. Both map methods use the same key
 * constants, which keeps what is written and what is looked up in step.
 */
#include "taxpapers/cycledata.h"

#include "taxpapers/mapreader.h"
#include "taxpapers/moneyrule.h"

namespace fiscal {

namespace {

const QString NumberKey = QStringLiteral("number");
const QString FlagsKey = QStringLiteral("flags");
const QString LastCheckNumberKey = QStringLiteral("lastCheckNumber");
const QString OpenedKey = QStringLiteral("opened");
const QString ClosedKey = QStringLiteral("closed");
const QString CashKey = QStringLiteral("cash");
const QString IntroductionsKey = QStringLiteral("introductions");
const QString IntroductionsSummKey = QStringLiteral("introductionsSumm");
const QString PayoutsKey = QStringLiteral("payouts");
const QString PayoutsSummKey = QStringLiteral("payoutsSumm");

} // namespace

CycleData::CycleData()
    : m_cash(MoneyRule::zero())
    , m_introductionsSumm(MoneyRule::zero())
    , m_payoutsSumm(MoneyRule::zero())
{ }

void CycleData::setCash(const qtkit::FixNumber &cash)
{
    m_cash = MoneyRule::money(cash);
}

void CycleData::setIntroductionsSumm(const qtkit::FixNumber &sum)
{
    m_introductionsSumm = MoneyRule::money(sum);
}

void CycleData::setPayoutsSumm(const qtkit::FixNumber &sum)
{
    m_payoutsSumm = MoneyRule::money(sum);
}

QVariantMap CycleData::toMap() const
{
    // The uint casts keep the counters unsigned in the map; a bare quint8 or quint16 would be
    // promoted and stored as an int.
    return {{NumberKey, uint(m_number)},
            {FlagsKey, uint(m_flags)},
            {LastCheckNumberKey, uint(m_lastCheckNumber)},
            {OpenedKey, MapReader::dateTimeText(m_opened)},
            {ClosedKey, MapReader::dateTimeText(m_closed)},
            {CashKey, m_cash.toMap()},
            {IntroductionsKey, uint(m_introductions)},
            {IntroductionsSummKey, m_introductionsSumm.toMap()},
            {PayoutsKey, uint(m_payouts)},
            {PayoutsSummKey, m_payoutsSumm.toMap()}};
}

void CycleData::setMap(const QVariantMap &map)
{
    // No key is read as optional here, unlike the name of a discount, so a map should hold all
    // ten.
    MapReader reader(map, "shift data");
    // The limit given to the reader matches the width of the field, because the cast alone would
    // wrap silently: 70000 would become 4464 in a quint16, and 300 would become 44 in the quint8
    // flags. Widening a field means raising its limit too.
    m_number = quint16(reader.number(NumberKey, 0xFFFF));
    m_flags = quint8(reader.number(FlagsKey, 0xFF));
    m_lastCheckNumber = quint16(reader.number(LastCheckNumberKey, 0xFFFF));
    m_opened = reader.dateTime(OpenedKey);
    m_closed = reader.dateTime(ClosedKey);
    m_cash = reader.fixNumber(CashKey, MoneyRule::MoneyScale);
    m_introductions = quint16(reader.number(IntroductionsKey, 0xFFFF));
    m_introductionsSumm = reader.fixNumber(IntroductionsSummKey, MoneyRule::MoneyScale);
    m_payouts = quint16(reader.number(PayoutsKey, 0xFFFF));
    m_payoutsSumm = reader.fixNumber(PayoutsSummKey, MoneyRule::MoneyScale);
    // Reporting comes last so that it can cover every key read above.
    reader.report();
}

bool CycleData::operator==(const CycleData &other) const
{
    // A new field has to be added here as well as to both map methods.
    return m_number == other.m_number && m_flags == other.m_flags
           && m_lastCheckNumber == other.m_lastCheckNumber && m_opened == other.m_opened
           && m_closed == other.m_closed && m_cash == other.m_cash
           && m_introductions == other.m_introductions
           && m_introductionsSumm == other.m_introductionsSumm && m_payouts == other.m_payouts
           && m_payoutsSumm == other.m_payoutsSumm;
}

} // namespace fiscal
