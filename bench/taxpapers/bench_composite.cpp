// Time to read a composite tag block (a position, tag 1059) with many nested tags, as a
// register client or the fiscal server may send one, up to the largest block there is.
#include "taxpapers/fiscaldocpropertytemplateloader.h"

#include <QElapsedTimer>
#include <QTextStream>
#include <QtEndian>

namespace {

QByteArray block(quint16 tag, const QByteArray &value)
{
    QByteArray result(4, '\0');
    qToLittleEndian<quint16>(tag, result.data());
    qToLittleEndian<quint16>(quint16(value.size()), result.data() + 2);
    return result + value;
}

} // namespace

int main()
{
    QTextStream out(stdout);
    fiscal::FiscalDocPropertyTemplateLoader::init();
    // Nested tag 1212 with a one-byte value: five bytes each.
    const QByteArray child = block(1212, QByteArray(1, '\x01'));
    for (const int children : {100, 1000, 4000, 13107}) {
        const QByteArray position = block(1059, child.repeated(children));
        QElapsedTimer clock;
        clock.start();
        const bool read = fiscal::FiscalDocPropertyTemplateLoader::fromTlv(position);
        out << children << " nested tags (" << position.size()
            << " bytes): " << (read ? "read" : "refused") << " in " << clock.elapsed() << " ms\n";
    }
    return 0;
}
