#pragma once

namespace bus {
class RelaydMsgWorker;
class RelaydQueryWorker;
} // namespace bus

// Whether both workers of a bus client are connected; asks each in its own thread.
// Either may be null (the client has not started): then false.
bool busWorkersOpen(bus::RelaydQueryWorker *queryWorker, bus::RelaydMsgWorker *msgWorker);

// Waits until busWorkersOpen, at most msecs.
bool waitForBusWorkers(bus::RelaydMsgWorker *msgWorker, bus::RelaydQueryWorker *queryWorker,
                       int msecs);
