/*
 * Pairs a version text with its build time; a default-constructed object has an empty text and an
 * invalid date.
 */
#pragma once

#include <QDateTime>
#include <QString>

namespace qtkit {

class AppVersion
{
public:
    AppVersion() = default;
    // buildTime in ISO 8601 form ("2026-12-16T08:55:00").
    AppVersion(const QString &version, const QString &buildTime);

    QString version() const { return m_version; }
    QDateTime buildDt() const { return m_buildDt; }

private:
    QString m_version;
    QDateTime m_buildDt;
};

} // namespace qtkit
