/*
 * Keeps the program name exactly as given, without trimming it.
 */
#include "qtkit/exeinstance.h"

namespace qtkit {

ExeInstance::ExeInstance(const QString &name)
    : m_name(name)
{ }

} // namespace qtkit
