#pragma once

class FrCommandsController;

// The register's mode as the configurator's page base reads it: a state request whose
// answer comes on the controller's global state signal. -1 when no state came in time.
int registerMode(FrCommandsController &controller, int msecs = 30000);
