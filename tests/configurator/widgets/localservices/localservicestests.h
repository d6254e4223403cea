#pragma once

#include <QStringList>

#include <initializer_list>

// The test classes of the local installation's pages, run one after the other in one
// process with one configurator root (tst_localservices.cpp). Each runs its class with
// QTest::qExec and returns its result.
int runServicesStripTests(int &argc, char **argv);
int runOperatingModeTests(int &argc, char **argv);
int runDriverTabTests(int &argc, char **argv);

inline QStringList texts(std::initializer_list<const char *> items)
{
    QStringList list;
    for (const char *item : items)
        list << QString::fromUtf8(item);
    return list;
}
