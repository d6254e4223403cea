#pragma once

#include <QString>

namespace qtkit {

// One program of the services manager's queue.
class ExeInstance
{
public:
    explicit ExeInstance(const QString &name);

    // As the queue spells it, blanks included.
    QString name() const { return m_name; }

private:
    QString m_name;
};

} // namespace qtkit
