#pragma once

#include "taxpapers/basecheck.h"

#include <QObject>

namespace bus {
class RelaydObject;
}

// The executors' way to the bus and to the remote fiscal server. It lives in the task
// worker's thread and only emits; the receivers are in the main thread.
class VornRelaydProxy : public QObject
{
    Q_OBJECT
public:
    explicit VornRelaydProxy(QObject *parent = nullptr);

    // Hands a closed check on for registration and printing. The check is shared, not
    // copied: from here on the receiver is its only user.
    void registerCheck(const fiscal::PBaseCheck &check);

signals:
    void publisObject(const bus::RelaydObject &obj);
    void registreCheck(const fiscal::PBaseCheck &check);
};
