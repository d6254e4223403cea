#pragma once

#include "qtsolutions/instancelock.h"

#include <QApplication>

// A widgets application that knows whether another instance with its id runs.
// The default id is derived from the program's path.
class QtSingleApplication : public QApplication
{
    Q_OBJECT
public:
    QtSingleApplication(int &argc, char **argv, bool guiEnabled = true);
    QtSingleApplication(const QString &id, int &argc, char **argv);

    bool isRunning();
    QString id() const { return m_lock.id(); }

private:
    InstanceLock m_lock;
};
