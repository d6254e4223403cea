#pragma once

#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/types.h>

// A shared temporary folder for the programs a test starts (their TMPDIR), sticky and open
// to every account as /tmp is, in which another account has taken first the names that a
// program of the running account would take there: the runtime folder runtime-<login>
// that Qt falls back to without XDG_RUNTIME_DIR, a folder of its own that XDG_RUNTIME_DIR
// may name, and the single-instance lock files qtsingleapp-<hash>.lock of the given
// instance ids, all empty. Giving them to another account takes root.
//
//     TakenTempNames taken;
//     if (!taken.make("nobody", {"kovar"}, &error)) QSKIP(...);
//     taken.applyTo(environment);
class TakenTempNames
{
public:
    // False, with the reason, when it cannot be made (not root, no such account).
    bool make(const QString &otherLogin, const QStringList &instanceIds, QString *error);

    QString path() const { return m_folder.path(); }
    // The other account's own folder, for XDG_RUNTIME_DIR.
    QString othersRuntimeFolder() const;
    // TMPDIR into the folder and no XDG_RUNTIME_DIR, as svcwarden's programs have it.
    void applyTo(QProcessEnvironment &environment) const;
    // The other account's uid and gid.
    uid_t uid() const { return m_uid; }
    gid_t gid() const { return m_gid; }

    // The lock file name of an instance id in a folder.
    static QString lockFileName(const QString &instanceId);

private:
    bool take(const QString &name, bool folder, QString *error);

    QTemporaryDir m_folder;
    uid_t m_uid = 0;
    gid_t m_gid = 0;
};
