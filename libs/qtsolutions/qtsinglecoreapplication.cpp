/*
 * Joins QCoreApplication to an InstanceLock that is first tried in isRunning(), so constructing
 * the application alone takes no lock.
 */
#include "qtsolutions/qtsinglecoreapplication.h"

QtSingleCoreApplication::QtSingleCoreApplication(int &argc, char **argv)
    : QCoreApplication(argc, argv)
    , m_lock(QCoreApplication::applicationFilePath())
{ }

QtSingleCoreApplication::QtSingleCoreApplication(const QString &id, int &argc, char **argv)
    : QCoreApplication(argc, argv)
    , m_lock(id)
{ }

bool QtSingleCoreApplication::isRunning()
{
    return m_lock.isRunning();
}
