#pragma once

// The five exports of com0com's setup library, which the configurator loads at run time
// from "<program folder>/com0com/setup.dll". Every one returns true for success.

#define COM0COM_SETUP_EXPORT __attribute__((visibility("default")))

// The callers' buffers: the library writes no more than this, its last zero byte included.
constexpr int Com0ComBusyNamesSize = 4096;
constexpr int Com0ComDevicesSize = 1024;

extern "C" {

// The port names in use that match the pattern ("COM*"), each followed by a zero byte.
COM0COM_SETUP_EXPORT bool ShowBusyNames(const char *pattern, char *names);
// One line per side of each pair, "CNCA0:PortName=COM1", separated by "\n".
COM0COM_SETUP_EXPORT bool ListPreparedDevices(char *devices);
// Makes a pair; the sides' parameters read "PortName=COMn".
COM0COM_SETUP_EXPORT bool InstallPorts(const char *infPath, const char *parametersA,
                                       const char *parametersB, int flags);
COM0COM_SETUP_EXPORT bool Remove(int pair);
COM0COM_SETUP_EXPORT bool InstallDriver(const char *infPath);
}
