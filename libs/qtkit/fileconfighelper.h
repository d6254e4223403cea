#pragma once

#include <QString>

namespace qtkit {

// Where a configuration file lives.
class FileConfigHelper
{
public:
    explicit FileConfigHelper(const QString &path);
    virtual ~FileConfigHelper() = default;

    QString filePath() const { return m_path; }
    // Folder of the file.
    QString settingsPath() const;

    // The all-users profile folder: $ALLUSERSPROFILE with backslashes turned into
    // slashes, or /var/lib when it is unset.
    static QString allUsersProfile();

private:
    QString m_path;
};

} // namespace qtkit
