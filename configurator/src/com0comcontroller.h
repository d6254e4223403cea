#pragma once

#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>

class QLibrary;

// The configurator's link to com0com, the virtual null-modem driver: loads its setup library
// from the "com0com" folder beside the program, lists the port pairs and the port names in
// use, creates one pair on free names and removes every pair. Each call asks the library
// anew and blocks until it returns.
class Com0ComController
{
public:
    // Pair number, ascending, to the ports of side A and side B; a side the library does not
    // show is an empty name.
    using Pairs = QMap<int, QPair<QString, QString>>;

    Com0ComController();
    // The library of another program folder than the running program's.
    explicit Com0ComController(const QString &programDir);
    ~Com0ComController();
    Com0ComController(const Com0ComController &) = delete;
    Com0ComController &operator=(const Com0ComController &) = delete;

    // The library is loaded and has every export but InstallDriver.
    bool isLoaded() const;
    QStringList getPreparedDevices() const;
    QStringList getBysyPorts() const;
    Pairs getPairs() const;
    // Makes a pair on the first free names of COM1-COM14 and COM21-COM34, unless one exists.
    bool installPair();
    // Stops at the first pair the library fails to remove.
    bool removePairs();

private:
    using ShowBusyNamesEntry = bool (*)(const char *, char *);
    using ListPreparedDevicesEntry = bool (*)(char *);
    using InstallPortsEntry = bool (*)(const char *, const char *, const char *, int);
    using RemoveEntry = bool (*)(int);
    using InstallDriverEntry = bool (*)(const char *);

    QString infPath() const;

    std::unique_ptr<QLibrary> m_library;
    ShowBusyNamesEntry m_showBusyNames = nullptr;
    ListPreparedDevicesEntry m_listPreparedDevices = nullptr;
    InstallPortsEntry m_installPorts = nullptr;
    RemoveEntry m_remove = nullptr;
    InstallDriverEntry m_installDriver = nullptr;
    QString m_programDir;
};
