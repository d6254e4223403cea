#pragma once

#include <QString>

namespace qtkit {

// The virtual serial ports of this computer, made by the com0com stand-in that ships with
// the configurator: one link per port, named like a Windows port ("COM21"), in a folder that
// every program of the installation shares.
class VirtualSerialPorts
{
public:
    // "<all-users profile>/TELVO/ports".
    static QString folder();
    // "COM" and one to three digits. Only such names ever become file names in the folder.
    static bool isPortName(const QString &name);
    // What a port of that name is opened by: the link of a virtual port that exists, else
    // the name as given (a device name or an absolute path).
    static QString systemLocation(const QString &name);
};

} // namespace qtkit
