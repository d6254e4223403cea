/*
 * Asks the controller for the register's state, waits on a signal spy and returns the mode from
 * the first answer.
 */
#include "registermode.h"

#include "protocol/frcommandscontroller.h"

#include <QSignalSpy>

int registerMode(FrCommandsController &controller, int msecs)
{
    QSignalSpy states(&controller, &FrCommandsController::frStateReceivedGlobal);
    controller.sendGetFrStateCommand(true);
    if (!states.wait(msecs))
        return -1;
    return states.first().first().value<FrStateCommandAnswer>().state().mode();
}
