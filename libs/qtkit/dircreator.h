#pragma once

#include <QFileDevice>
#include <QString>

namespace qtkit {

class DirCreator
{
public:
    static constexpr QFileDevice::Permissions DEFAULT_ALL
            = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
              | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
              | QFileDevice::ExeOther;

    // Creates the folder and its parents when missing; true when it exists afterwards.
    static bool checkAndCreate(const QString &path,
                               QFileDevice::Permissions permissions = DEFAULT_ALL);
};

} // namespace qtkit
