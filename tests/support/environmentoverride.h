#pragma once

#include <QByteArray>
#include <QMap>

// Environment variables set for a while and put back as they were.
class EnvironmentOverride
{
public:
    EnvironmentOverride() = default;
    EnvironmentOverride(const EnvironmentOverride &) = delete;
    EnvironmentOverride &operator=(const EnvironmentOverride &) = delete;
    ~EnvironmentOverride();

    // A null value unsets the variable.
    void set(const QByteArray &name, const QByteArray &value);

private:
    // A null value: the variable was not set.
    QMap<QByteArray, QByteArray> m_saved;
};
