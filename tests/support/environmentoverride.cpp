/*
 * Sets environment variables after saving what each one held before, and puts the saved values
 * back on destruction.
 */
#include "support/environmentoverride.h"

#include <QtGlobal>

EnvironmentOverride::~EnvironmentOverride()
{
    for (auto it = m_saved.cbegin(); it != m_saved.cend(); ++it) {
        if (it.value().isNull())
            qunsetenv(it.key().constData());
        else
            qputenv(it.key().constData(), it.value());
    }
}

void EnvironmentOverride::set(const QByteArray &name, const QByteArray &value)
{
    // Only the first set() of a name saves, so setting it twice still restores the value from
    // before both.
    if (!m_saved.contains(name)) {
        m_saved.insert(name, qEnvironmentVariableIsSet(name.constData()) ? qgetenv(name.constData())
                                                                         : QByteArray());
    }
    if (value.isNull())
        qunsetenv(name.constData());
    else
        qputenv(name.constData(), value);
}
