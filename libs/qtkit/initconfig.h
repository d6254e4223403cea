#pragma once

#include "qtkit/fileconfighelper.h"

#include <QVariant>

class QLocale;

namespace qtkit {

// One UTF-8 INI file read and written in groups and keys. Every setValue rewrites the file
// at once as a whole, or not at all: a crash, a full or a read-only disk leaves the old
// file in place, and the caller hears of it.
class InitConfig : public FileConfigHelper
{
public:
    // path may hold "%1", which stands for the all-users profile folder.
    // ownFile: the program owns the file and creates its folder when missing.
    InitConfig(const QString &path, bool ownFile);

    virtual QVariant value(const QString &group, const QString &key,
                           const QVariant &defaultValue = QVariant()) const;
    // False, with a log line, when the value is not safely in the file.
    virtual bool setValue(const QString &group, const QString &key, const QVariant &value);
    // Several keys of one group in one rewrite: all of them are in the file, or none.
    bool setValues(const QString &group, const QVariantMap &values);

    // Folders below the program's work folder ("<profile>/<work dir>").
    QString workDir() const;
    QString loggerPath() const;
    QString runPath() const;
    QString translationsPath() const;
    // Name of the locale the program's texts follow.
    QString locale() const;
    bool setlocale(const QLocale &locale);

    static void setAppWorkDir(const QString &name);
    static QString appWorkDir();

protected:
    // For files that hold a secret or personal data: from now on the file is readable and
    // writable by its owner only. A file found with wider rights is tightened at once, a new
    // one never exists with wider rights, and a write is refused when that cannot be ensured.
    void keepOwnerOnly();

private:
    bool tightenToOwner() const;

    bool m_ownerOnly = false;
};

} // namespace qtkit
