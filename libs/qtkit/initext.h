#pragma once

#include <QByteArray>
#include <QVariantMap>

namespace qtkit {

// The text of an INI file as QSettings (IniFormat, UTF-8) writes it, byte for byte: groups
// in name order with "[General]" first, keys in name order, keys and values escaped as
// QSettings escapes them. The settings files are written through a verified write of
// this text rather than by QSettings itself, whose atomic write goes wrong on a full disk,
// and any program that reads them with QSettings reads what it always read.
class IniText
{
public:
    // entries: keys as QSettings names them, "group/key", a key without a group in
    // [General]; values as QSettings::value returns them.
    static QByteArray compose(const QVariantMap &entries);
};

} // namespace qtkit
