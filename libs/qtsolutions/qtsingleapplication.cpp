/*
 * Joins QApplication to an InstanceLock; the base class is built first, as applicationFilePath()
 * needs an existing application object.
 */
#include "qtsolutions/qtsingleapplication.h"

QtSingleApplication::QtSingleApplication(int &argc, char **argv, bool guiEnabled)
    : QApplication(argc, argv, guiEnabled)
    , m_lock(QCoreApplication::applicationFilePath())
{ }

QtSingleApplication::QtSingleApplication(const QString &id, int &argc, char **argv)
    : QApplication(argc, argv)
    , m_lock(id)
{ }

bool QtSingleApplication::isRunning()
{
    return m_lock.isRunning();
}
