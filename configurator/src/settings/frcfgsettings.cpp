/*
 * Keeps the program's own settings in one group of a config file. The agent kind is a plain
 * number; the other values are compact JSON texts that pass through readJson and writeJson as
 * variant maps or lists. Getters read on every call and setters write the whole value under its
 * key, so changing one history entry means reading and rewriting them all. Missing or unreadable
 * values turn into empty objects, an empty text or, for the products, the demo list.
 */
#include "settings/frcfgsettings.h"

#include "settings/agentdata.h"
#include "settings/productitem.h"
#include "settings/providerdata.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLocale>

namespace {

const char *const FilePath = "%1/TELVO/.config/vemocfg.conf";
const QString Group = QStringLiteral("FRCFG");

// The keys under which existing files hold their values; a changed key leaves the old value
// unread.
const QString AgentKindKey = QStringLiteral("positionAgentKind");
const QString AgentDataKey = QStringLiteral("positionAgentData");
const QString ProviderDataKey = QStringLiteral("positionProviderData");
const QString RekvHistoryKey = QStringLiteral("rekvHistory");
const QString ProductItemsKey = QStringLiteral("frcfgProductItems");

constexpr unsigned PriceScale = 100;

// A value that does not parse reads as nothing; the next write replaces it.
QVariant readJson(const qtkit::InitConfig &config, const QString &key)
{
    // A missing key and an empty text both give an invalid variant, which callers turn into an
    // empty map or list without a check of their own.
    const QString text = config.value(Group, key, QString()).toString();
    if (text.isEmpty())
        return QVariant();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    // Only logged: after a parse error the document is null, so the return below gives an invalid
    // variant as well.
    if (error.error != QJsonParseError::NoError) {
        qWarning().noquote() << Group << key << "IS NOT JSON:" << error.errorString() << "AT"
                             << error.offset;
    }
    return document.toVariant();
}

bool writeJson(qtkit::InitConfig &config, const QString &key, const QVariant &value)
{
    // A document takes only a map or a list at its top; a bare number or text would give a null
    // document and so an empty string. An empty list is fine and is written as [].
    const QJsonDocument document = QJsonDocument::fromVariant(value);
    return config.setValue(Group, key, QString::fromUtf8(document.toJson(QJsonDocument::Compact)));
}

// Each "/" of a name is followed by a soft hyphen, so that the long names break there.
QList<ProductItem> demoProducts()
{
    const QString unit = QStringLiteral("шт.");
    return {ProductItem(QStringLiteral("Материнская плата ASUS A68HM-K (RTL) SocketFM2+ <AMD A68H> "
                                       "PCI-E Dsub+DVI GbLAN SATA RAID MicroATX 2DDR-III"),
                        qtkit::FixNumber(PriceScale, 500000), unit),
            ProductItem(QStringLiteral("Материнская плата ASRock FM2A55 Pro+ (RTL) SocketFM2+ "
                                       "<AMD A55> 2xPCI-E Dsub+DVI GbLAN SATA RAID ATX 2DDR-III"),
                        qtkit::FixNumber(PriceScale, 364000), unit),
            ProductItem(QStringLiteral("Материнская плата ASUS A88XM-E/\u00ADUSB 3.1 (RTL) "
                                       "SocketFM2+ <AMD A88X>PCI-E Dsub+DVI+HDMI GbLAN SATA RAID "
                                       "MicroATX 2DDR3"),
                        qtkit::FixNumber(PriceScale, 483000), unit),
            ProductItem(QStringLiteral("Процессор AMD A10 X4 7850K Socket-FM2+ (AD785KXBJABOX) "
                                       "(3.7/\u00AD5000/\u00AD4Mb/\u00ADRadeon R7) Kaveri Box"),
                        qtkit::FixNumber(PriceScale, 775000), unit),
            ProductItem(QStringLiteral("Процессор AMD A4-6300 (AD6300O) 3.7 GHz/\u00AD2core/\u00AD"
                                       "SVGA Radeon HD 8370D/\u00AD 1 Мб/\u00AD65W/\u00AD5 GT/"
                                       "\u00ADs Socket FM2"),
                        qtkit::FixNumber(PriceScale, 153000), unit),
            ProductItem(QStringLiteral("Процессор AMD A4-6320 (AD6320O) 3.8 GHz /\u00AD 2core "
                                       "/\u00AD SVGA Radeon HD 8370D /\u00AD 1 Мб /\u00AD 65W "
                                       "/\u00AD 5 GT /\u00AD s Socket FM2"),
                        qtkit::FixNumber(PriceScale, 177000), unit)};
}

} // namespace

FrCfgSettings::FrCfgSettings()
    : qtkit::InitConfig(QString::fromLatin1(FilePath), true)
{
    keepOwnerOnly();
}

int FrCfgSettings::positionAgentKind() const
{
    // 0 stands both for a value never stored and for one that is not a number.
    return value(Group, AgentKindKey, 0).toInt();
}

bool FrCfgSettings::setPositionAgentKind(int kind)
{
    return setValue(Group, AgentKindKey, kind);
}

AgentData FrCfgSettings::positionAgentData() const
{
    return AgentData(readJson(*this, AgentDataKey).toMap());
}

bool FrCfgSettings::setPositionAgentData(const AgentData &data)
{
    return writeJson(*this, AgentDataKey, data.toMap());
}

ProviderData FrCfgSettings::positionProviderData() const
{
    return ProviderData(readJson(*this, ProviderDataKey).toMap());
}

bool FrCfgSettings::setPositionProviderData(const ProviderData &data)
{
    return writeJson(*this, ProviderDataKey, data.toMap());
}

// Finds the text last stored for a tag. With "01008" from an older file and "1008" written since,
// tag 1008 gives the text of "1008"; the loop alone would meet "01008" first, as the map is sorted
// by key.
QString FrCfgSettings::rekvHistory(int tag) const
{
    const QVariantMap history = readJson(*this, RekvHistoryKey).toMap();
    // The name that setRekvHistory writes comes first, so that a new entry is read back
    // also where an older one names the same tag with leading zeros.
    const auto exact = history.constFind(QString::number(tag));
    if (exact != history.cend())
        return exact.value().toString();
    // Compares names as numbers, so "01008" answers for 1008 when there is no exact name. Of
    // several such names the first in key order wins.
    for (auto it = history.cbegin(); it != history.cend(); ++it) {
        bool ok = false;
        // A name that is not a number converts to 0, so without ok it would be taken for tag 0.
        if (it.key().toInt(&ok, 10) == tag && ok)
            return it.value().toString();
    }
    return QLatin1String("");
}

bool FrCfgSettings::setRekvHistory(int tag, const QString &text)
{
    // The other tags' entries are read first because the write replaces the whole map. An older
    // name with leading zeros stays beside the new one. If the stored text does not parse, the map
    // starts empty and holds just this entry afterwards.
    QVariantMap history = readJson(*this, RekvHistoryKey).toMap();
    history.insert(QString::number(tag), text);
    return writeJson(*this, RekvHistoryKey, history);
}

QList<ProductItem> FrCfgSettings::productItems() const
{
    QList<ProductItem> items;
    const QVariantList stored = readJson(*this, ProductItemsKey).toList();
    for (const QVariant &item : stored)
        items.append(ProductItem(item.toMap()));
    // An empty list counts as nothing stored, so saving no items brings the demo products back at
    // the next read.
    return items.isEmpty() ? demoProducts() : items;
}

bool FrCfgSettings::setProductItems(const QList<ProductItem> &items)
{
    // The order of the list is kept, and the new list replaces the stored one entirely.
    QVariantList stored;
    for (const ProductItem &item : items)
        stored.append(item.toMap());
    return writeJson(*this, ProductItemsKey, stored);
}

QString FrCfgSettings::localeName() const
{
    // Passing through QLocale gives the full form of a name, so "ru" comes back as "ru_RU".
    return QLocale(locale()).name();
}

bool FrCfgSettings::setLocaleName(const QString &name)
{
    // A name QLocale does not know becomes the C locale, and that is what gets stored.
    return setlocale(QLocale(name));
}
