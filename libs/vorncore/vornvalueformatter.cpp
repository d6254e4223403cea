/*
 * Keeps the register's process-wide values behind one mutex and builds the byte forms of values.
 * The accessors copy a value in or out under the lock, while stateData() and refresh() fetch the
 * installed implementation first and call it with the lock released. valueToVorn() takes text
 * through the CP866 codec and numbers through VariantNumber, then fits the bytes to the width.
 */
#include "vorncore/vornvalueformatter.h"

#include "vorncore/ivornvalueformatterimpl.h"
#include "vorncore/variantnumber.h"
#include "vorncore/vorntext.h"

#include "qtkit/bcd.h"

#include <QDebug>
#include <QMutex>
#include <QMutexLocker>

namespace core {

IVornValueFormatterImpl::~IVornValueFormatterImpl() = default;

namespace {

constexpr int StateRecordSize = 29;
constexpr int VersionBytes = 5;

struct FormatterValues
{
    QMutex mutex;
    QSharedPointer<IVornValueFormatterImpl> impl;
    uchar model = 0;
    QString name;
    QString version;
};

FormatterValues &values()
{
    // Initialised once on first use, even when several threads get here together.
    static FormatterValues v;
    return v;
}

// Works from the low end: 01 02 03 at width 2 gives 02 03, and 05 at width 2 gives 00 05.
QByteArray fitted(QByteArray bytes, int width)
{
    if (width <= 0)
        return bytes;
    if (bytes.size() > width)
        return bytes.right(width);
    return QByteArray(width - bytes.size(), '\0') + bytes;
}

} // namespace

void VornValueFormatter::setImpl(const QSharedPointer<IVornValueFormatterImpl> &impl)
{
    QMutexLocker lock(&values().mutex);
    values().impl = impl;
}

QSharedPointer<IVornValueFormatterImpl> VornValueFormatter::impl()
{
    QMutexLocker lock(&values().mutex);
    return values().impl;
}

uchar VornValueFormatter::kktModel()
{
    QMutexLocker lock(&values().mutex);
    return values().model;
}

void VornValueFormatter::setKktModel(const uchar &model)
{
    QMutexLocker lock(&values().mutex);
    values().model = model;
}

QString VornValueFormatter::kktName()
{
    QMutexLocker lock(&values().mutex);
    return values().name;
}

void VornValueFormatter::setKktName(const QString &name)
{
    QMutexLocker lock(&values().mutex);
    values().name = name;
}

QString VornValueFormatter::kktVersion()
{
    QMutexLocker lock(&values().mutex);
    return values().version;
}

void VornValueFormatter::setKktVersion(const QString &version)
{
    QMutexLocker lock(&values().mutex);
    values().version = version;
}

QByteArray VornValueFormatter::kktVersionBytes()
{
    QString digits = kktVersion().trimmed();
    static const QString hexDigits = QStringLiteral("0123456789abcdefABCDEF");
    // fromHex() skips characters that are no hexadecimal digits, which would shorten the result,
    // so each of them becomes a 0 first.
    for (QChar &c : digits) {
        if (!hexDigits.contains(c))
            c = QLatin1Char('0');
    }
    // Short text gets leading zeros: "101" becomes "0000000101", the bytes 00 00 00 01 01.
    digits = digits.rightJustified(VersionBytes * 2, QLatin1Char('0'), true);
    if (digits.size() > VersionBytes * 2)
        digits = digits.right(VersionBytes * 2);
    return QByteArray::fromHex(digits.toLatin1());
}

QByteArray VornValueFormatter::valueToVorn(const QVariant &value, ValueType type, signed char width)
{
    if (type == Text) {
        const QByteArray text = VornText::toDevice(value.toString());
        return width > 0 ? text.leftJustified(width, '\0', true) : text;
    }

    quint64 number = 0;
    if (!VariantNumber::toUnsigned(value, number)) {
        qWarning() << "No unsigned number to write:" << value;
        number = 0;
    }
    if (type == Bcd) {
        // Packed BCD holds two digits to a byte, hence width * 2; the floor of 1 covers a width of
        // 0 or less.
        const QByteArray bytes = qtkit::BCD::int2bcd(number, uchar(qMax(1, width * 2)));
        if (width > 0 && bytes.size() > width)
            qWarning() << "Number" << number << "turns over in" << width << "BCD bytes";
        return fitted(bytes, width);
    }
    QByteArray bytes;
    // The isEmpty() test makes zero give one byte. 0x1234 gives 34 first and then 12 in front of
    // it.
    for (quint64 v = number; v != 0 || bytes.isEmpty(); v >>= 8)
        bytes.prepend(char(v & 0xFF));
    return fitted(bytes, width);
}

QByteArray VornValueFormatter::stateData()
{
    // The copied pointer keeps the implementation alive during the call, even if setImpl()
    // replaces it meanwhile.
    const QSharedPointer<IVornValueFormatterImpl> provider = impl();
    if (!provider)
        return QByteArray(StateRecordSize, '\0');
    return provider->stateData();
}

void VornValueFormatter::refresh()
{
    const QSharedPointer<IVornValueFormatterImpl> provider = impl();
    if (provider)
        provider->refresh();
}

} // namespace core
