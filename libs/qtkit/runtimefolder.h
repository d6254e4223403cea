#pragma once

#include <QString>

#include <sys/types.h>

namespace qtkit {

// The running account's own folder for what lives only while its programs run: the
// instance locks and the local sockets between the programs. It is NAME in the account's
// home as the user database has it, so that every program of the account finds the same
// one whatever its environment (svcwarden's programs have no XDG_RUNTIME_DIR, a desktop
// session has one). Other accounts can neither enter it nor make a name in it first: the
// shared temporary folder, where they could, is never used.
class RuntimeFolder
{
public:
    static const char NAME[];

    // What is at a name in the folder.
    enum Entry {
        Missing,
        // The running account's, of the kind asked for.
        Own,
        // Anything else: another account's, a link, or of another kind.
        Foreign,
    };

    // Why the folder cannot be had, for a caller that tells a person in words of its own.
    enum class Problem {
        None,
        // The running account has no entry in the user database.
        NoAccount,
        // The home folder cannot be opened or looked at.
        HomeUnreachable,
        // The home folder belongs to another account, not root.
        HomeForeign,
        // Other accounts may write the home folder, and it is not sticky.
        HomeOpenToOthers,
        // The folder cannot be made, opened or looked at.
        FolderUnreachable,
        // A link, a file or anything else but a folder has its name.
        NotAFolder,
        // The folder belongs to another account.
        FolderForeign,
        // The folder is open to other accounts and cannot be made owner-only.
        FolderNotTightened,
    };
    struct Failure
    {
        Problem problem = Problem::None;
        // The home or the folder it concerns.
        QString place;
        // The owner of the place for HomeForeign and FolderForeign, the running account
        // for NoAccount.
        uid_t owner = 0;
        // The system's error number when a call failed, else 0.
        int error = 0;
        // The whole reason in English, for logs.
        QString text;
    };

    // The folder of the running account, made (0700) when missing and made owner-only
    // when it is open to others. Empty, with the reason in error, when the account has no
    // home that is safe for it (SafeFolder), or the folder there is a link or another
    // account's.
    static QString path(QString *error = nullptr);
    static QString path(Failure *failure);
    // The same in the given home folder.
    static QString in(const QString &home, QString *error = nullptr);
    static QString in(const QString &home, Failure *failure);
    // The path of name in the running account's folder; empty as path() is.
    static QString filePath(const QString &name, QString *error = nullptr);
    static QString filePath(const QString &name, Failure *failure);

    // Whether path names an entry of the running account of the given kind (S_IFREG,
    // S_IFSOCK, ...); links are not followed. For a foreign one, why says what it is.
    static Entry entry(const QString &path, mode_t kind, QString *why = nullptr);
};

} // namespace qtkit
