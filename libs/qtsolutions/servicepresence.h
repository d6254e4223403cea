#pragma once

#include <QString>

// Tells that a service's program runs, also when no services manager started it (a program
// started by hand, or on a computer without one). While it runs the program holds a shared
// lock on a folder that it and the service's controllers agree on; a controller looks for
// the lock without taking it, so that looking never stands in the program's way. The lock
// goes with the process, however it ends, and a child the program starts does not keep it.
class ServicePresence
{
public:
    explicit ServicePresence(const QString &folder);
    ~ServicePresence();
    ServicePresence(const ServicePresence &) = delete;
    ServicePresence &operator=(const ServicePresence &) = delete;

    // The program: holds the lock until this object goes. False, with the reason in error,
    // when it cannot.
    bool hold(QString *error);
    bool isHolding() const { return m_fd >= 0; }

    // A controller: whether a process holds the lock on the folder. False for a folder that
    // is not there or cannot be opened.
    static bool isHeld(const QString &folder);

private:
    QString m_folder;
    int m_fd = -1;
};
