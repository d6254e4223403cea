#pragma once

#include "qtsolutions/instancelock.h"

#include <QCoreApplication>

// A core application that knows whether another instance with its id runs.
class QtSingleCoreApplication : public QCoreApplication
{
    Q_OBJECT
public:
    QtSingleCoreApplication(int &argc, char **argv);
    QtSingleCoreApplication(const QString &id, int &argc, char **argv);

    bool isRunning();
    QString id() const { return m_lock.id(); }

private:
    InstanceLock m_lock;
};
