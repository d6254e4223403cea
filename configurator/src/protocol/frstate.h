#pragma once

#include <QDateTime>

// The fields of the register's state answer (0x3F) that the configurator shows or acts on.
// Parts missing from a short answer keep their empty values.
class FrState
{
public:
    FrState() = default;
    explicit FrState(const QByteArray &answer);

    int cashier() const { return m_cashier; }
    int cashboxNumber() const { return m_cashboxNumber; }
    QDateTime dateTime() const { return m_dateTime; }
    bool flagBit0() const { return m_flagBit0; }
    bool flagBit1() const { return m_flagBit1; }
    bool flagBit3() const { return m_flagBit3; }
    bool flagBit5() const { return m_flagBit5; }
    bool flagBit6() const { return m_flagBit6; }
    bool flagBit7() const { return m_flagBit7; }
    int serialNumber() const { return m_serialNumber; }
    // Mode in the low four bits, sub-mode in the high four.
    quint8 modeByte() const { return m_modeByte; }
    void setModeByte(quint8 modeByte) { m_modeByte = modeByte; }

    quint8 mode() const { return m_modeByte & 0x0F; }
    // The whole mode byte: a sub-mode other than 0 is none of these.
    bool isSelectMode() const;
    bool isProgrammingMode() const;
    bool isFactoryNumberMode() const;
    bool isFnAccessMode() const;

private:
    void read(const QByteArray &answer);

    int m_cashier = 0;
    int m_cashboxNumber = 0;
    QDateTime m_dateTime;
    bool m_flagBit0 = false;
    bool m_flagBit1 = false;
    bool m_flagBit3 = false;
    bool m_flagBit5 = false;
    bool m_flagBit6 = false;
    bool m_flagBit7 = false;
    int m_serialNumber = 0;
    quint8 m_modeByte = 0;
};
