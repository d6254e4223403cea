// A scripted com0com setup library for the controller's tests. Every call reads its script
// from the folder named by COM0COM_SCRIPT_DIR:
//   busy     the bytes ShowBusyNames writes (no file: the call fails);
//   listing  the bytes ListPreparedDevices writes (no file: the call fails);
//   fail     one call per line that fails, by name ("InstallPorts") or as recorded ("Remove 1");
// and records each call as one line of "calls" there.

#include "com0com/com0comsetup.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string scriptPath(const char *name)
{
    const char *dir = std::getenv("COM0COM_SCRIPT_DIR");
    return std::string(dir ? dir : ".") + "/" + name;
}

// Records the call; false when the script makes it fail.
bool call(const std::string &name, const std::string &arguments = std::string())
{
    const std::string recorded = arguments.empty() ? name : name + " " + arguments;
    std::ofstream(scriptPath("calls"), std::ios::app) << recorded << '\n';
    std::ifstream fail(scriptPath("fail"));
    for (std::string line; std::getline(fail, line);) {
        if (line == name || line == recorded)
            return false;
    }
    return true;
}

// The scripted bytes, cut to the caller's buffer; false without a script.
bool writeScripted(const char *name, char *out, int size)
{
    std::ifstream file(scriptPath(name), std::ios::binary);
    if (!file)
        return false;
    const std::string bytes {std::istreambuf_iterator<char>(file),
                             std::istreambuf_iterator<char>()};
    std::memcpy(out, bytes.data(), std::min(bytes.size(), size_t(size)));
    return true;
}

} // namespace

bool ShowBusyNames(const char *pattern, char *names)
{
    return call("ShowBusyNames", pattern) && writeScripted("busy", names, Com0ComBusyNamesSize);
}

bool ListPreparedDevices(char *devices)
{
    return call("ListPreparedDevices") && writeScripted("listing", devices, Com0ComDevicesSize);
}

bool InstallPorts(const char *infPath, const char *parametersA, const char *parametersB, int flags)
{
    return call("InstallPorts", std::string(infPath) + " " + parametersA + " " + parametersB + " "
                                        + std::to_string(flags));
}

bool Remove(int pair)
{
    return call("Remove", std::to_string(pair));
}

#ifndef FAKE_COM0COM_WITHOUT_INSTALL_DRIVER
bool InstallDriver(const char *infPath)
{
    return call("InstallDriver", infPath);
}
#endif
