#pragma once

#include "qtkit/initconfig.h"

#include <QList>
#include <QString>

class AgentData;
class ProductItem;
class ProviderData;

// What the cash page remembers between runs and the product list of its product dialogs:
// "vemocfg.conf", group "FRCFG"; structured values are stored as compact JSON text. The
// root takes its logger path, translations path and locale from the same file.
// Holds nothing itself: every getter reads the file and every setter writes it at once;
// a setter is false, with the old file kept, when the file cannot be written.
// The file is readable by its owner only: the tag history holds buyers' contact data.
class FrCfgSettings : public qtkit::InitConfig
{
public:
    FrCfgSettings();

    // Agent kind bits of the last position.
    int positionAgentKind() const;
    bool setPositionAgentKind(int kind);
    AgentData positionAgentData() const;
    bool setPositionAgentData(const AgentData &data);
    ProviderData positionProviderData() const;
    bool setPositionProviderData(const ProviderData &data);

    // The text last entered for a fiscal tag; empty when there is none.
    QString rekvHistory(int tag) const;
    bool setRekvHistory(int tag, const QString &text);

    // Six demo products while the stored list yields none.
    QList<ProductItem> productItems() const;
    bool setProductItems(const QList<ProductItem> &items);

    QString localeName() const;
    bool setLocaleName(const QString &name);
};
