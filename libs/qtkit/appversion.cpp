/*
 * Parses the build time as ISO text; unparsable text leaves an invalid QDateTime.
 */
#include "qtkit/appversion.h"

namespace qtkit {

AppVersion::AppVersion(const QString &version, const QString &buildTime)
    : m_version(version)
    , m_buildDt(QDateTime::fromString(buildTime, Qt::ISODate))
{ }

} // namespace qtkit
