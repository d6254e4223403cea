#pragma once

#include <QString>

// Tells that a service's program runs, also when no services manager started it (a program
// started by hand, or on a computer without one). While it runs the program holds a shared
// lock on a folder that it and the service's controllers agree on, or, while that folder is
// not there yet, on the nearest folder above it that is; a controller looks at the same
// place without taking the lock, so that looking never stands in the program's way. The
// lock goes with the process, however it ends, and a child the program starts does not
// keep it.
class ServicePresence
{
public:
    explicit ServicePresence(const QString &folder);
    ~ServicePresence();
    ServicePresence(const ServicePresence &) = delete;
    ServicePresence &operator=(const ServicePresence &) = delete;

    // The program: holds the lock until this object goes, and moves it to the folder once
    // that is there; call it again when the folders may have changed. False, with the
    // reason in error, when it cannot.
    bool hold(QString *error);

    // A controller: whether a process holds the lock. False for a folder that cannot be
    // opened.
    static bool isHeld(const QString &folder);

private:
    QString m_folder;
    // The folder the lock is on now.
    QString m_held;
    int m_fd = -1;
};
