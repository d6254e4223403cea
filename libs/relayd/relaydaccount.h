#pragma once

#include <QString>

namespace bus {

// The broker account a bus client logs in with. The broker takes no anonymous
// client: anyone on the computer could otherwise read the bus's secrets or replace
// its objects. The account's name and password live in a file only its owner may
// read, as two lines
//
//     user=<account>
//     password=<password>
//
// at RELAYD_ACCOUNT_FILE, or at TELVO/.config/relayd.account in the all-users
// profile folder when that is unset. A file that other accounts of the computer may
// read or write is not used. Problems are logged once per file and problem, never
// the password.
class RelaydAccount
{
public:
    // The account of this process, read anew on every call: a connection that
    // reconnects takes a file that was put right meanwhile.
    static RelaydAccount fromEnvironment();
    static RelaydAccount fromFile(const QString &path);
    static QString defaultFilePath();

    // A usable name and password were read.
    bool isValid() const { return !m_user.isEmpty(); }
    QString user() const { return m_user; }
    QString password() const { return m_password; }

private:
    QString m_user;
    QString m_password;
};

} // namespace bus
