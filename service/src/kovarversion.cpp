/*
 * Turns the compiler's date and time macros into ISO text and registers it with the version number
 * under the program's name.
 */
#include "kovarversion.h"

#include "qtkit/appversionmanager.h"

#include <QDateTime>
#include <QLocale>

const char KovarVersion::PROGRAM[] = "kovar";
const char KovarVersion::NUMBER[] = "0.0.13";

QString KovarVersion::isoBuildTime(const QString &date, const QString &time)
{
    // simplified() folds the double space before a one-digit day: "Feb  7 2018" becomes "Feb 7
    // 2018", which the format below can match.
    const QString text = QStringLiteral("%1 %2").arg(date, time).simplified();
    return QLocale(QLocale::English)
            .toDateTime(text, QStringLiteral("MMM d yyyy hh:mm:ss"))
            .toString(Qt::ISODate);
}

void KovarVersion::registerBuild()
{
    const QString program = QString::fromLatin1(PROGRAM);
    qtkit::AppVersionManager::addVersion(
            program,
            qtkit::AppVersion(QString::fromLatin1(NUMBER),
                              isoBuildTime(QStringLiteral(__DATE__), QStringLiteral(__TIME__))));
    qtkit::AppVersionManager::addLocalisation(program);
}
