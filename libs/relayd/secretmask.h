#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace bus {

// Keys named like passwords ("password", "remoteCashierPsw", "pass", "pwd", ...).
bool isSecretKey(const QString &key);

// A copy in which the value of every secret key, at any depth of maps and lists,
// is replaced by "***". Only for log lines: the result is not the data any more.
QVariant maskSecrets(const QVariant &value);
QVariantMap maskSecrets(const QVariantMap &map);

// The masked map as compact JSON, the form in which bus data is logged.
QString maskedText(const QVariantMap &map);

} // namespace bus
