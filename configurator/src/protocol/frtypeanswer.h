#pragma once

#include <QByteArray>

// The answer to the device-type request (0xA5); it has no result marker.
class FrTypeAnswer
{
public:
    FrTypeAnswer() = default;
    explicit FrTypeAnswer(const QByteArray &answer);

    quint8 error() const { return m_error; }
    quint8 protocol() const { return m_protocol; }
    quint8 type() const { return m_type; }
    quint8 model() const { return m_model; }
    QByteArray mode() const { return m_mode; }
    QByteArray version() const { return m_version; }
    // The device name, CP866 text.
    QByteArray name() const { return m_name; }

private:
    quint8 m_error = 0;
    quint8 m_protocol = 0;
    quint8 m_type = 0;
    quint8 m_model = 0;
    QByteArray m_mode;
    QByteArray m_version;
    QByteArray m_name;
};
