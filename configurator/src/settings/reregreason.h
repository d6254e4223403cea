#pragma once

#include <QList>
#include <QString>

// One reason for re-registering the register: a bit of the reasons' mask.
class ReRegReason
{
public:
    ReRegReason(quint32 mask, quint8 bit, const QString &text);

    // 1 shifted left by bit.
    quint32 mask() const { return m_mask; }
    quint8 bit() const { return m_bit; }
    QString text() const { return m_text; }

private:
    quint32 m_mask;
    quint8 m_bit;
    QString m_text;
};

// The sixteen reasons the reason dialog offers, by ascending bit.
QList<ReRegReason> reRegistrationReasons();
