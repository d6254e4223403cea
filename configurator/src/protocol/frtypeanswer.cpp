/*
 * Cuts the device-type answer into fields by fixed position; missing single bytes read as 0.
 */
#include "protocol/frtypeanswer.h"

#include "qtkit/loggermanager.h"

namespace {

quint8 byteAt(const QByteArray &answer, int pos)
{
    return pos < answer.size() ? quint8(answer.at(pos)) : 0;
}

} // namespace

FrTypeAnswer::FrTypeAnswer(const QByteArray &answer)
    : m_error(byteAt(answer, 0))
    , m_protocol(byteAt(answer, 1))
    , m_type(byteAt(answer, 2))
    , m_model(byteAt(answer, 3))
{
    qDebug() << "DEVICE_TYPE" << logbinary(answer, "CP866");
    // The longer fields are taken only whole: an 8-byte answer gives the mode but leaves version
    // and name empty.
    if (answer.size() > 5)
        m_mode = answer.mid(4, 2);
    if (answer.size() > 10)
        m_version = answer.mid(6, 5);
    if (answer.size() > 11)
        m_name = answer.mid(11);
}
