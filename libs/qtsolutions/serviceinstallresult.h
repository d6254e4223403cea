#pragma once

#include "qtsolutions/boundedprocess.h"

// How a run of a service's program with "-i" (QtServiceController::install) ended.
struct ServiceInstallResult
{
    BoundedProcess::End end = BoundedProcess::End::NotStarted;
    // When it exited: 0 once installed, else the program's code for why not
    // (ServiceInstallCode for a program that follows it).
    int exitCode = -1;

    bool installed() const { return end == BoundedProcess::End::Exited && exitCode == 0; }
};
