/*
 * Turns the full state into variant maps and back, under either a short or a long set of keys.
 * toMap and setMap mirror each other through the shared key constants, so the flag given to both
 * must be the same for a state to survive the trip. The registration data lies flat among the
 * state's own keys, while the fiscal-storage status is a nested map. toWorldMap is a separate
 * one-way form with fewer values and keys of its own.
 */
#include "frtasks/fscfullstate.h"

namespace {

// One member's key in the two key sets.
struct Key
{
    const char *shortKey;
    const char *longKey;

    // Called with the flag that toMap and setMap receive: CYCLE_NUMBER(true) gives "cycle" and
    // CYCLE_NUMBER(false) gives "cycleNumber".
    QString operator()(bool shortKeys) const
    {
        return QString::fromLatin1(shortKeys ? shortKey : longKey);
    }
};

// Where both texts are equal, the value is found under either set. The others are not: a map
// written with long keys and read with short ones loses its cycle number, which then reads as 0.
constexpr Key FS_STATUS {"fsStatus", "fsStatus"};
constexpr Key CASH {"cash", "cash"};
constexpr Key CASH_BOX_NUMBER {"cbNum", "cashBoxNumber"};
constexpr Key CASHIER {"cashier", "cashier"};
constexpr Key CYCLE_NUMBER {"cycle", "cycleNumber"};
constexpr Key DT {"dt", "dt"};
constexpr Key FLAGS {"flags", "flags"};
constexpr Key INTRODUCTIONS {"intrs", "introductions"};
constexpr Key INTRODUCTIONS_SUM {"intrsSum", "introductionsSum"};
constexpr Key MODE {"mode", "mode"};
constexpr Key SUB_MODE {"sMode", "subMode"};
constexpr Key MODEL {"model", "model"};
constexpr Key MODEL_STR {"modelstr", "modelstr"};
constexpr Key PAYOUTS {"payouts", "payouts"};
constexpr Key PAYOUTS_SUM {"payoutsSum", "payoutsSum"};
constexpr Key SHORT_FLAGS {"sFlags", "shortFlags"};
constexpr Key VER {"ver", "ver"};
constexpr Key SUBVER {"subver", "subver"};
constexpr Key HAS_NOT_PRINTED_CHECK {"hnpc", "hasNotPrintedCheck"};
constexpr Key LAST_CHECK_NUMBER {"lcnum", "lastCheckNumber"};
constexpr Key CYCLE_OPENED {"cOp", "cycleOpened"};
constexpr Key CYCLE_CLOSED {"cCl", "cycleClosed"};

// Sums travel as whole hundredths of the currency unit.
constexpr unsigned MONEY_SCALE = 100;

// The format has whole seconds only, so a time with milliseconds does not compare equal after a
// trip through the map. An invalid time gives an empty text.
QString dateTimeText(const QDateTime &dateTime)
{
    return dateTime.toString(Qt::RFC2822Date);
}

// A missing or unreadable text gives an invalid date-time, not an error.
QDateTime dateTimeFromText(const QVariant &value)
{
    return QDateTime::fromString(value.toString(), Qt::RFC2822Date);
}

qtkit::FixNumber moneyFrom(const QVariant &value)
{
    // The number is taken as hundredths already: 12345 stands for 123.45. A missing value gives a
    // zero sum.
    return qtkit::FixNumber(MONEY_SCALE, value.toLongLong());
}

} // namespace

FscFullState::FscFullState() = default;

QVariantMap FscFullState::toMap(bool shortKeys) const
{
    const bool s = shortKeys;
    // The registration data has to come first: insert replaces an equal key, so where both have
    // one, such as a model key, the state's own value is the one that stays.
    QVariantMap map = s ? m_regData.toMap() : m_regData.toBeutyMap();
    map.insert(FS_STATUS(s), s ? m_fsStatus.toMap() : m_fsStatus.toBeautyMap());
    // The raw count of hundredths, which moneyFrom reads back without rounding.
    map.insert(CASH(s), m_cash.value());
    map.insert(CASH_BOX_NUMBER(s), int(m_cashBoxNumber));
    map.insert(CASHIER(s), int(m_cashier));
    map.insert(CYCLE_NUMBER(s), int(m_cycleNumber));
    map.insert(DT(s), dateTimeText(m_dt));
    map.insert(FLAGS(s), int(m_flags));
    map.insert(INTRODUCTIONS(s), uint(m_introductions));
    map.insert(INTRODUCTIONS_SUM(s), m_introductionsSum.value());
    map.insert(MODE(s), int(m_mode));
    map.insert(SUB_MODE(s), int(m_subMode));
    map.insert(MODEL(s), uint(m_model));
    map.insert(MODEL_STR(s), m_modelStr);
    map.insert(PAYOUTS(s), int(m_payouts));
    map.insert(PAYOUTS_SUM(s), m_payoutsSum.value());
    map.insert(SHORT_FLAGS(s), int(m_shortFlags));
    map.insert(VER(s), int(m_ver));
    map.insert(SUBVER(s), int(m_subver));
    // Written only when true; setMap takes the missing key as false.
    if (m_hasNotPrintedCheck)
        map.insert(HAS_NOT_PRINTED_CHECK(s), true);
    map.insert(LAST_CHECK_NUMBER(s), int(m_lastCheckNumber));
    // The two cycle times are left out when null, while the general time above is always written,
    // as an empty text if need be.
    if (!m_cycleOpened.isNull())
        map.insert(CYCLE_OPENED(s), dateTimeText(m_cycleOpened));
    if (!m_cycleClosed.isNull())
        map.insert(CYCLE_CLOSED(s), dateTimeText(m_cycleClosed));
    return map;
}

// Replaces the whole state and does not merge: a key absent from the map sets its member to zero,
// false, an empty text or an invalid time. A partial map therefore erases what it does not
// mention.
void FscFullState::setMap(const QVariantMap &map, bool shortKeys)
{
    const bool s = shortKeys;
    const QVariantMap fsStatus = map.value(FS_STATUS(s)).toMap();
    if (s) {
        m_fsStatus.setMap(fsStatus);
        // Gets the whole map, not a nested one, because toMap puts the registration keys on the
        // top level.
        m_regData.setMap(map);
    } else {
        m_fsStatus.setBeautyMap(fsStatus);
        m_regData.setBeutyMap(map);
    }
    // Integers are cut to the member's width, as the register's counters are.
    m_cash = moneyFrom(map.value(CASH(s)));
    // For example, 65541 becomes 5 in a 16-bit member, and 300 becomes 44 in an 8-bit one.
    m_cashBoxNumber = quint16(map.value(CASH_BOX_NUMBER(s)).toUInt());
    m_cashier = quint16(map.value(CASHIER(s)).toUInt());
    m_cycleNumber = quint16(map.value(CYCLE_NUMBER(s)).toUInt());
    m_dt = dateTimeFromText(map.value(DT(s)));
    m_flags = quint8(map.value(FLAGS(s)).toUInt());
    m_introductions = map.value(INTRODUCTIONS(s)).toUInt();
    m_introductionsSum = moneyFrom(map.value(INTRODUCTIONS_SUM(s)));
    m_mode = quint8(map.value(MODE(s)).toUInt());
    m_subMode = quint8(map.value(SUB_MODE(s)).toUInt());
    m_model = map.value(MODEL(s)).toUInt();
    m_modelStr = map.value(MODEL_STR(s)).toString();
    m_payouts = quint16(map.value(PAYOUTS(s)).toUInt());
    m_payoutsSum = moneyFrom(map.value(PAYOUTS_SUM(s)));
    m_shortFlags = quint8(map.value(SHORT_FLAGS(s)).toUInt());
    m_ver = quint8(map.value(VER(s)).toUInt());
    m_subver = quint8(map.value(SUBVER(s)).toUInt());
    m_lastCheckNumber = quint16(map.value(LAST_CHECK_NUMBER(s)).toUInt());
    m_hasNotPrintedCheck = map.value(HAS_NOT_PRINTED_CHECK(s), false).toBool();
    // The counterpart of leaving the key out in toMap: a time that was null there is null again
    // here.
    m_cycleOpened = map.contains(CYCLE_OPENED(s)) ? dateTimeFromText(map.value(CYCLE_OPENED(s)))
                                                  : QDateTime();
    m_cycleClosed = map.contains(CYCLE_CLOSED(s)) ? dateTimeFromText(map.value(CYCLE_CLOSED(s)))
                                                  : QDateTime();
}

// Nothing in this class reads this form back. Its keys overlap with the short set, but the
// contents can differ, so it must not be given to setMap.
QVariantMap FscFullState::toWorldMap() const
{
    QVariantMap map;
    const QString regNumber = m_regData.regNumeber().trimmed();
    if (!regNumber.isEmpty())
        map.insert(QStringLiteral("regNo"), regNumber);
    // Exactly one of the two keys is present, so a reader can tell a storage without a number from
    // one whose data follows. A number of blanks counts as none.
    if (m_fsStatus.fsNumber().trimmed().isEmpty())
        map.insert(QStringLiteral("noFs"), 1);
    else
        map.insert(QStringLiteral("fs"), m_fsStatus.toWorld());
    // A formatted text here, where toMap writes the count of hundredths under the same key.
    map.insert(QStringLiteral("cash"), m_cash.toString());
    map.insert(QStringLiteral("cycle"), int(m_cycleNumber));
    map.insert(QStringLiteral("dt"), dateTimeText(m_dt));
    map.insert(QStringLiteral("aFlags"), int(m_flags));
    map.insert(QStringLiteral("modelstr"), m_modelStr);
    map.insert(QStringLiteral("asFlags"), int(m_shortFlags));
    if (m_hasNotPrintedCheck)
        map.insert(QStringLiteral("hasNotPrintedCheck"), true);
    if (!m_cycleOpened.isNull())
        map.insert(QStringLiteral("cycleOpened"), dateTimeText(m_cycleOpened));
    if (!m_cycleClosed.isNull())
        map.insert(QStringLiteral("cycleClosed"), dateTimeText(m_cycleClosed));
    return map;
}

// Compares the same members that toMap writes, the time of the state included, so two readings
// that differ only in their time are unequal. A new member has to be added here as well as to both
// map methods: FscDeviceState::operator== relies on this comparison and would otherwise take
// differing states as equal.
bool FscFullState::operator==(const FscFullState &other) const
{
    return m_fsStatus == other.m_fsStatus && m_regData == other.m_regData && m_cash == other.m_cash
           && m_cashBoxNumber == other.m_cashBoxNumber && m_cashier == other.m_cashier
           && m_cycleNumber == other.m_cycleNumber && m_dt == other.m_dt && m_flags == other.m_flags
           && m_introductions == other.m_introductions
           && m_introductionsSum == other.m_introductionsSum && m_mode == other.m_mode
           && m_subMode == other.m_subMode && m_model == other.m_model
           && m_modelStr == other.m_modelStr && m_payouts == other.m_payouts
           && m_payoutsSum == other.m_payoutsSum && m_shortFlags == other.m_shortFlags
           && m_ver == other.m_ver && m_subver == other.m_subver
           && m_hasNotPrintedCheck == other.m_hasNotPrintedCheck
           && m_lastCheckNumber == other.m_lastCheckNumber && m_cycleOpened == other.m_cycleOpened
           && m_cycleClosed == other.m_cycleClosed;
}
