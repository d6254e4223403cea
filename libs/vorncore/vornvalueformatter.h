#pragma once

#include <QByteArray>
#include <QSharedPointer>
#include <QString>
#include <QVariant>

namespace core {

class IVornValueFormatterImpl;

// Process-wide values of the emulated register and the forms in which values go on
// the wire. Usable from any thread.
class VornValueFormatter
{
public:
    enum ValueType {
        // Packed BCD, most significant digit first.
        Bcd = 0,
        // Unsigned binary, most significant byte first.
        Binary = 1,
        // CP866 text.
        Text = 2,
    };

    static void setImpl(const QSharedPointer<IVornValueFormatterImpl> &impl);
    static QSharedPointer<IVornValueFormatterImpl> impl();

    static uchar kktModel();
    static void setKktModel(const uchar &model);
    static QString kktName();
    static void setKktName(const QString &name);
    // Ten digits, the hexadecimal text of five bytes ("0001000001").
    static QString kktVersion();
    static void setKktVersion(const QString &version);
    // The five bytes that the version text writes.
    static QByteArray kktVersionBytes();

    // The value in the protocol's form, exactly width bytes when width is above 0
    // (a number keeps its low digits or bytes, the way a counter of that width turns
    // over; a text is cut or padded with zero bytes), else as long as it needs.
    // Numbers below zero cannot be written and give zeros.
    static QByteArray valueToVorn(const QVariant &value, ValueType type, signed char width);

    // Asks the installed implementation; 29 zero bytes without one.
    static QByteArray stateData();
    static void refresh();
};

} // namespace core
