#pragma once

#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace bus {

// The broker account a bus client logs in with. The broker takes no anonymous
// client: anyone on the computer could otherwise read the bus's secrets or replace
// its objects. The account's name and password live in a file only its owner may
// read, as two lines
//
//     user=<account>
//     password=<password>
//
// The file is the one RELAYD_ACCOUNT_FILE names; when that is unset, the running
// user's own (userFilePaths) when it exists, else the shared one (defaultFilePath).
// A file is used only when it is a regular file of this process's user or of root,
// which no other account of the computer may read or write, reached through no link
// of another account. Problems are logged once
// per file and problem, never the password.
class RelaydAccount
{
public:
    // The account of this process, read anew on every call: a connection that
    // reconnects takes a file that was put right meanwhile.
    static RelaydAccount fromEnvironment();
    static RelaydAccount fromFile(const QString &path);
    // The account that names the stored sessions of the installation's programs
    // (RelaydClientId::persistent): that of the profile's owner, whose programs serve the
    // register, and root's in a profile of root's. Root's programs read the owner's file
    // too (the file of the owner's login in TELVO/.config, the owner's or root's alone), so
    // that a program keeps one session whichever of the two accounts runs it: a session the
    // other account left behind would otherwise go on taking its commands. Any other account,
    // and root where the owner has no such file, gets its own (fromEnvironment).
    static RelaydAccount ofProfileOwner();
    // TELVO/.config/relayd.account in the all-users profile folder.
    static QString defaultFilePath();
    // The places of the running user's own file, relayd.<login>.account, named by the
    // login of the effective user id (not by $USER, which the caller sets), in the order
    // they are looked at: TELVO/.config in the all-users profile folder, where the
    // profile's owner has it, and the bus's folder relayd there, where any other account
    // has it, since the profile's folders are closed to it. Empty when that user id has no
    // login.
    static QStringList userFilePaths();

    // A usable name and password were read.
    bool isValid() const { return !m_user.isEmpty(); }
    QString user() const { return m_user; }
    QString password() const { return m_password; }

private:
    struct Reading;
    // A file of owner or of root.
    static Reading read(const QString &path, uid_t owner);
    // The account read, or none; logs what kept the file from being used.
    static RelaydAccount accept(const Reading &reading);

    QString m_user;
    QString m_password;
};

} // namespace bus
