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

    // The folder of the running account, made (0700) when missing and made owner-only
    // when it is open to others. Empty, with the reason in error, when the account has no
    // home that is safe for it (SafeFolder), or the folder there is a link or another
    // account's.
    static QString path(QString *error = nullptr);
    // The same in the given home folder.
    static QString in(const QString &home, QString *error = nullptr);
    // The path of name in the running account's folder; empty as path() is.
    static QString filePath(const QString &name, QString *error = nullptr);

    // Whether path names an entry of the running account of the given kind (S_IFREG,
    // S_IFSOCK, ...); links are not followed. For a foreign one, why says what it is.
    static Entry entry(const QString &path, mode_t kind, QString *why = nullptr);
};

} // namespace qtkit
