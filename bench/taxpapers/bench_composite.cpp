// Time to read a composite tag block (a position, tag 1059) with many nested tags, as a
// register client or the fiscal server may send one, up to the largest block there is.
#include "taxpapers/fiscaldocpropertytemplateloader.h"

#include <QElapsedTimer>
#include <QTextStream>
#include <QtEndian>

using fiscal::FiscalDocPropertyTemplateLoader;
using fiscal::PropertyTag;

int main()
{
    QTextStream out(stdout);
    FiscalDocPropertyTemplateLoader::init();
    // Tag 1212 with a one-byte value: five bytes each.
    const QByteArray child
            = FiscalDocPropertyTemplateLoader::create(PropertyTag::ItemSubject, 1)->tlv();
    for (const int children : {100, 1000, 4000, 13107}) {
        const QByteArray value = child.repeated(children);
        QByteArray position(4, '\0');
        qToLittleEndian<quint16>(fiscal::tagNumber(PropertyTag::Item), position.data());
        qToLittleEndian<quint16>(quint16(value.size()), position.data() + 2);
        position += value;
        QElapsedTimer clock;
        clock.start();
        const bool read = FiscalDocPropertyTemplateLoader::fromTlv(position);
        out << children << " nested tags (" << position.size()
            << " bytes): " << (read ? "read" : "refused") << " in " << clock.elapsed() << " ms\n";
    }
    return 0;
}
