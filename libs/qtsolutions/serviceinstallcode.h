#pragma once

// What a service's program run with "-i" (QtServiceController::install) says with its exit
// code: 0 when it installed the service, otherwise why not. The code, not the program's
// words, is what a caller goes by, so that it can tell the user in the user's own language.
enum class ServiceInstallCode : int {
    Installed = 0,
    // Not "-i <account> <password>".
    BadArguments = 2,
    // An account or a password was given to a service that runs as the system's own.
    AccountGiven = 3,
    // The system's services manager does not run on this computer.
    NoServicesManager = 4,
    // Installing a service takes the administrator's rights.
    NotPermitted = 5,
    // The service's description could not be written where the services manager reads it.
    NotWritten = 6,
    // The services manager did not take the service.
    NotTaken = 7,
};
