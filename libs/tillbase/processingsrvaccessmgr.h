#pragma once

#include "tillbase/httpsaccessmanager.h"

namespace taxgate {

// The fiscal-server manager's processing server: what the account of the current session
// may use with the remote fiscal server.
//
// getConfig asks GET <scheme>://<host>:<port>/api/v1/config?ownSerial=<own serial> with
// the session's login and password in Basic authentication. The answer is a JSON object
//   {"allowedInns": ["7707083893", ...],
//    "allowedKkmServers": [{"connectionParams": {"localIP": ..., "localPort": ...,
//                                                "globalIP": ..., "globalPort": ...}}, ...],
//    ...}
// in which both lists must be there (empty when the account has none), each INN a text
// or a number, each server an object whose "connectionParams", when there, is an object.
// An error is answered as {"resultCode": n, "resultDescription": text} (see
// HttpsAccessManager for the keys of every error map).
class ProcessingSrvAccessMgr : public till::HttpsAccessManager
{
    Q_OBJECT
public:
    static const QString CONFIG_PATH;
    static const QString ALLOWED_INNS_KEY;
    static const QString ALLOWED_SERVERS_KEY;
    static const QString CONNECTION_PARAMS_KEY;

    explicit ProcessingSrvAccessMgr(QObject *parent = nullptr);
    ~ProcessingSrvAccessMgr() override;

    // Returns at once; every call ends in exactly one of settingsDataLoaded and error
    // (unless the manager is destroyed first).
    void getConfig();

Q_SIGNALS:
    // The whole answer, as the server sent it.
    void settingsDataLoaded(const QVariantMap &settings);
    void error(const QVariantMap &error);

private:
    // Empty when the answer has the form above.
    static QString formProblem(const QVariantMap &answer);
};

} // namespace taxgate
