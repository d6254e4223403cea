#pragma once

#include <QString>

// Tells that a service's program runs, also when no services manager started it (a program
// started by hand, or on a computer without one). While it runs the program holds a shared
// lock on a folder that it and the service's controllers agree on, or, while that folder is
// not there yet, on the nearest folder above it that is; a controller looks at the same
// place without taking the lock, so that looking never stands in the program's way. The
// lock goes with the process, however it ends, and a child the program starts does not
// keep it.
//
// Any account that may read a folder may lock it too, so a controller counts only a lock
// that root or the folder's owner holds: it is a record lock, which the system lists with
// the process that holds it (/proc/locks), and the holder's account is that of the process.
// Such a lock belongs to the whole process: the program must not open another descriptor of
// the folder, whose closing would drop it (a controller only looks at the folder's path).
class ServicePresence
{
public:
    explicit ServicePresence(const QString &folder);
    ~ServicePresence();
    ServicePresence(const ServicePresence &) = delete;
    ServicePresence &operator=(const ServicePresence &) = delete;

    // The program: holds the lock until this object goes, and moves it to the folder once
    // that is there, or to a folder made anew in its place; call it again when the folders
    // may have changed. False, with the reason in error, when it cannot.
    bool hold(QString *error);

    // A controller: whether root or the folder's owner holds the lock. False for a folder
    // that cannot be looked at, and where the system does not show whose a lock is.
    static bool isHeld(const QString &folder);

private:
    QString m_folder;
    int m_fd = -1;
};
