/*
 * Turns a JSON file into provider records. Opening, parsing and the check for an array come in
 * that order, and the first that fails logs its reason and ends with an empty list. A lookup by id
 * loads the whole catalogue and scans it from the front.
 */
#include "widgets/cash/providercatalogue.h"

#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

QList<ProviderInfo> loadProviders(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "PROVIDER CATALOGUE" << path
                             << "CANNOT BE READ:" << file.errorString();
        return {};
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError) {
        qWarning().noquote() << "PROVIDER CATALOGUE" << path
                             << "IS NOT JSON:" << error.errorString() << "AT" << error.offset;
        return {};
    }
    if (!document.isArray()) {
        qWarning().noquote() << "PROVIDER CATALOGUE" << path << "IS NOT A LIST OF PROVIDERS";
        return {};
    }
    QList<ProviderInfo> providers;
    const QJsonArray entries = document.array();
    for (int i = 0; i < entries.size(); ++i) {
        if (!entries.at(i).isObject()) {
            qWarning().noquote() << "PROVIDER CATALOGUE" << path << "ENTRY" << i
                                 << "IS NOT AN OBJECT";
        }
        // An entry that is not an object is logged but still appended, as an empty record with id
        // -1: three entries with a bad second one give three records, so list positions match the
        // file.
        providers.append(ProviderInfo::fromVariant(entries.at(i).toVariant()));
    }
    return providers;
}

ProviderInfo findProvider(qint64 id, const QString &path)
{
    const QList<ProviderInfo> providers = loadProviders(path);
    for (const ProviderInfo &provider : providers) {
        if (provider.id() == id)
            return provider;
    }
    return ProviderInfo();
}
