/*
 * Converts registration data to and from a QVariantMap, checks that it is filled in, and compares
 * it. map() and read() mirror each other: both pick the short or the long key of a field by the
 * same flag, so a map must be read with the key set it was written with. Reading goes through one
 * MapReader, which supplies defaults and logs the bad keys together at the end. A new field has to
 * be added to map(), read() and operator== alike.
 */
#include "taxpapers/regdata.h"

#include "taxpapers/mapreader.h"

namespace fiscal {

const QString RegData::BUS_OBJECT_NAME = QStringLiteral("zunder.regData");

namespace {

// A file-local name for the static function, which keeps the key pairs below readable.
const auto key = &MapReader::key;

} // namespace

// Text of blanks alone does not count as filled in. The form of the two numbers is not checked,
// and read() does not call this, so ask after setting a map.
bool RegData::isValid() const
{
    return !m_regNumber.trimmed().isEmpty() && !m_userInn.trimmed().isEmpty();
}

QVariantMap RegData::map(bool longKeys) const
{
    // Every key is written, even for an empty field, so a map made here reads back without a
    // problem being reported. An invalid date goes out as empty text, which the reader takes as no
    // date. The small integers are widened to uint, a type MapReader accepts as a number.
    return {
            {key(longKeys, "rn", "regNumber"), m_regNumber},
            {key(longKeys, "rd", "regDate"), MapReader::dateText(m_regDate)},
            {key(longKeys, "un", "userName"), m_userName},
            {key(longKeys, "ui", "userInn"), m_userInn},
            {key(longKeys, "ue", "userEMail"), m_userEMail},
            {key(longKeys, "bi", "boxId"), m_boxId},
            {key(longKeys, "rc", "regCashier"), m_cashier},
            {key(longKeys, "rci", "regCashierInn"), m_cashierInn},
            {key(longKeys, "pa", "paymentAddress"), m_paymentAddress},
            {key(longKeys, "pp", "paymentPlace"), m_paymentPlace},
            {key(longKeys, "on", "ofdName"), m_ofdName},
            {key(longKeys, "oi", "ofdInn"), m_ofdInn},
            {key(longKeys, "fns", "fnsSite"), m_fnsSite},
            {key(longKeys, "rfn", "regFsNumber"), m_fsNumber},
            {key(longKeys, "af", "agentFlags"), uint(m_agentFlags)},
            {key(longKeys, "tx", "taxes"), uint(m_taxes)},
            {key(longKeys, "crf", "cashboxRegistrationFlags"), uint(m_cashboxRegistrationFlags)},
            {key(longKeys, "cs", "cashBoxSerial"), m_cashBoxSerial},
            {key(longKeys, "rm", "regModel"), uint(m_model)},
            {key(longKeys, "mn", "modelName"), m_modelName},
            {key(longKeys, "rv", "regVersion"), m_version},
            {key(longKeys, "ffd", "fdfVersion"), uint(m_fdfVersion)},
    };
}

// Replaces the whole record and merges nothing: a key absent from the map resets its field to
// empty or 0, so a partial map wipes what it does not name.
void RegData::read(const QVariantMap &map, bool longKeys)
{
    MapReader reader(map, "registration data");
    m_regNumber = reader.text(key(longKeys, "rn", "regNumber"));
    m_regDate = reader.date(key(longKeys, "rd", "regDate"));
    m_userName = reader.text(key(longKeys, "un", "userName"));
    m_userInn = reader.text(key(longKeys, "ui", "userInn"));
    m_userEMail = reader.text(key(longKeys, "ue", "userEMail"));
    m_boxId = reader.text(key(longKeys, "bi", "boxId"));
    m_cashier = reader.text(key(longKeys, "rc", "regCashier"));
    m_cashierInn = reader.text(key(longKeys, "rci", "regCashierInn"));
    m_paymentAddress = reader.text(key(longKeys, "pa", "paymentAddress"));
    m_paymentPlace = reader.text(key(longKeys, "pp", "paymentPlace"));
    m_ofdName = reader.text(key(longKeys, "on", "ofdName"));
    m_ofdInn = reader.text(key(longKeys, "oi", "ofdInn"));
    m_fnsSite = reader.text(key(longKeys, "fns", "fnsSite"));
    m_fsNumber = reader.text(key(longKeys, "rfn", "regFsNumber"));
    // The bound matches the field's width, so the cast loses nothing: 256 becomes 0 and is
    // reported as wrong.
    m_agentFlags = quint8(reader.number(key(longKeys, "af", "agentFlags"), 0xFF));
    m_taxes = quint8(reader.number(key(longKeys, "tx", "taxes"), 0xFF));
    // Two bytes wide, so values up to 65535 pass.
    m_cashboxRegistrationFlags
            = quint16(reader.number(key(longKeys, "crf", "cashboxRegistrationFlags"), 0xFFFF));
    m_cashBoxSerial = reader.text(key(longKeys, "cs", "cashBoxSerial"));
    m_model = quint16(reader.number(key(longKeys, "rm", "regModel"), 0xFFFF));
    m_modelName = reader.text(key(longKeys, "mn", "modelName"));
    m_version = reader.text(key(longKeys, "rv", "regVersion"));
    m_fdfVersion = quint8(reader.number(key(longKeys, "ffd", "fdfVersion"), 0xFF));
    // Has to stay after the last read, since it logs only the problems found up to then.
    reader.report();
}

// Compares every field, the dates and flags included. QString treats null and empty text as equal,
// so a field never set matches one read back from empty text.
bool RegData::operator==(const RegData &other) const
{
    return m_regNumber == other.m_regNumber && m_regDate == other.m_regDate
           && m_userName == other.m_userName && m_userInn == other.m_userInn
           && m_userEMail == other.m_userEMail && m_boxId == other.m_boxId
           && m_cashier == other.m_cashier && m_cashierInn == other.m_cashierInn
           && m_paymentAddress == other.m_paymentAddress && m_paymentPlace == other.m_paymentPlace
           && m_ofdName == other.m_ofdName && m_ofdInn == other.m_ofdInn
           && m_fnsSite == other.m_fnsSite && m_fsNumber == other.m_fsNumber
           && m_agentFlags == other.m_agentFlags && m_taxes == other.m_taxes
           && m_cashboxRegistrationFlags == other.m_cashboxRegistrationFlags
           && m_cashBoxSerial == other.m_cashBoxSerial && m_model == other.m_model
           && m_modelName == other.m_modelName && m_version == other.m_version
           && m_fdfVersion == other.m_fdfVersion;
}

} // namespace fiscal
