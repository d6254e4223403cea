/*
 * Converts text between QString and CP866 bytes through one codec, which is looked up on first use
 * and kept for the whole process.
 */
#include "vorncore/vorntext.h"

#include <QTextCodec>

namespace core {

namespace {

QTextCodec *cp866()
{
    static QTextCodec *const codec = QTextCodec::codecForName("IBM 866");
    return codec;
}

} // namespace

QByteArray VornText::toDevice(const QString &text)
{
    return cp866()->fromUnicode(text);
}

QString VornText::fromDevice(const QByteArray &bytes)
{
    const int end = bytes.indexOf('\0');
    return cp866()->toUnicode(end < 0 ? bytes : bytes.left(end));
}

} // namespace core
