#pragma once

#include <QString>

namespace till {

// The account the server link works for: the cashier's login and password and the own
// serial (client id) of this installation.
//
// The process has one current session. It starts as the session kept in the server
// link's settings file; setCurrentSession replaces it and keeps it there again, all
// but the password, which stays in this process's memory only.
class AppSession
{
public:
    QString login() const { return m_login; }
    void setLogin(const QString &login) { m_login = login; }
    QString password() const { return m_password; }
    void setPassword(const QString &password) { m_password = password; }
    QString ownSerial() const { return m_ownSerial; }
    void setOwnSerial(const QString &ownSerial) { m_ownSerial = ownSerial; }

    // Any thread.
    static AppSession currentSession();
    // False when the settings file could not keep it: it then holds for this run only.
    static bool setCurrentSession(const AppSession &session);

private:
    QString m_login;
    QString m_password;
    QString m_ownSerial;
};

} // namespace till
