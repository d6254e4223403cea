#pragma once

#include "widgets/cash/providerinfo.h"

#include <QList>
#include <QString>

// The payment-provider catalogue delivered with the configurator.
const QString ProviderCataloguePath = QStringLiteral(":/providers.json");

// The providers of a catalogue file (a JSON array of provider objects), in file order. It
// is read anew at every call. A file that is missing, unreadable or not such an array gives
// an empty list and one log line.
QList<ProviderInfo> loadProviders(const QString &path = ProviderCataloguePath);

// The first provider of the catalogue with that id; an empty record (id -1) when none has.
ProviderInfo findProvider(qint64 id, const QString &path = ProviderCataloguePath);
