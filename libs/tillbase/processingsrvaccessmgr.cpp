/*
 * Fetches the account's configuration through the base class and announces it by signal. getConfig
 * passes formProblem as the check, so the base class turns an answer of the wrong form into an
 * error before any listener sees it. The callback then only picks one of the two signals.
 */
#include "tillbase/processingsrvaccessmgr.h"

#include <QVariantList>

namespace taxgate {

namespace {

// Accepts several number types because what a JSON number becomes depends on the Qt release.
// Booleans, nulls, lists and objects are refused.
bool isTextOrNumber(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::QString:
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::LongLong:
        return true;
    default:
        return false;
    }
}

bool isList(const QVariant &value)
{
    return value.userType() == QMetaType::QVariantList;
}

bool isObject(const QVariant &value)
{
    return value.userType() == QMetaType::QVariantMap;
}

} // namespace

const QString ProcessingSrvAccessMgr::CONFIG_PATH = QStringLiteral("/api/v1/config");
const QString ProcessingSrvAccessMgr::ALLOWED_INNS_KEY = QStringLiteral("allowedInns");
const QString ProcessingSrvAccessMgr::ALLOWED_SERVERS_KEY = QStringLiteral("allowedKkmServers");
const QString ProcessingSrvAccessMgr::CONNECTION_PARAMS_KEY = QStringLiteral("connectionParams");

ProcessingSrvAccessMgr::ProcessingSrvAccessMgr(QObject *parent)
    : till::HttpsAccessManager(parent)
{ }

ProcessingSrvAccessMgr::~ProcessingSrvAccessMgr() = default;

void ProcessingSrvAccessMgr::getConfig()
{
    // Whoever stores the answer replaces what is known with it: an answer of another form
    // must not pass for an account without INNs or servers.
    get(CONFIG_PATH, &ProcessingSrvAccessMgr::formProblem,
        [this](bool ok, const QVariantMap &answerOrError) {
            // Capturing this is sound: the base class drops the callback when the manager is
            // destroyed.
            if (ok)
                Q_EMIT settingsDataLoaded(answerOrError);
            else
                Q_EMIT error(answerOrError);
        });
}

// Returns the first problem found, which the base class puts into its error text.
QString ProcessingSrvAccessMgr::formProblem(const QVariantMap &answer)
{
    const QVariant inns = answer.value(ALLOWED_INNS_KEY);
    // A missing key gives an invalid QVariant, so absent and mistyped lists fail alike, while an
    // empty list passes.
    if (!isList(inns))
        return tr("нет списка \"%1\"").arg(ALLOWED_INNS_KEY);
    for (const QVariant &inn : inns.toList()) {
        if (!isTextOrNumber(inn))
            return tr("в списке \"%1\" не только ИНН").arg(ALLOWED_INNS_KEY);
    }
    const QVariant servers = answer.value(ALLOWED_SERVERS_KEY);
    if (!isList(servers))
        return tr("нет списка \"%1\"").arg(ALLOWED_SERVERS_KEY);
    for (const QVariant &server : servers.toList()) {
        if (!isObject(server))
            return tr("в списке \"%1\" не только объекты").arg(ALLOWED_SERVERS_KEY);
        const QVariantMap fields = server.toMap();
        // Looks for the key first, because a server may leave it out; a null under the key is
        // still refused.
        if (fields.contains(CONNECTION_PARAMS_KEY)
            && !isObject(fields.value(CONNECTION_PARAMS_KEY)))
            return tr("\"%1\" сервера не объект").arg(CONNECTION_PARAMS_KEY);
    }
    return QString();
}

} // namespace taxgate
