#pragma once

#include "srvapi/checkspool.h"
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

    // Hands a closed check on for registration and printing, once it is safely on disk:
    // the register may answer the close only after that. False, and nothing handed on,
    // when the check cannot be kept (a full or read-only disk); the check is then still
    // the caller's. From a true result on, the receiver is the check's only user.
    bool registerCheck(const fiscal::PBaseCheck &check);

Q_SIGNALS:
    void publisObject(const bus::RelaydObject &obj);
    void registreCheck(const fiscal::PBaseCheck &check, const CheckSpool::Entry &entry);

private:
    CheckSpool m_spool;
};
