/*
 * Builds a command, compares two commands by their parameters, handled state and answer alike, and
 * leaves the wording of result codes to frErrorText().
 */
#include "vornframe/frcmd.h"

#include "vornframe/frerrortext.h"

namespace core {

FrCmd::FrCmd(quint8 code, const QVariantMap &data)
    : m_code(code)
    , m_data(data)
{ }

bool FrCmd::operator==(const FrCmd &other) const
{
    return m_code == other.m_code && m_result == other.m_result && m_ready == other.m_ready
           && m_data == other.m_data && m_resultData == other.m_resultData;
}

QString FrCmd::resultDescription(quint16 code)
{
    return frErrorText(code);
}

} // namespace core
