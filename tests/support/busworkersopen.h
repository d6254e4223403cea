#pragma once

namespace bus {
class RelaydMsgWorker;
class RelaydQueryWorker;
} // namespace bus

// Whether both workers of a bus client are connected; asks each in its own thread.
// Either may be null (the client has not started): then false.
bool busWorkersOpen(bus::RelaydQueryWorker *queryWorker, bus::RelaydMsgWorker *msgWorker);

enum class BusWorkersState {
    Open,
    // Neither worker is connected: the client has noticed that the broker is gone.
    Closed,
};

// Waits until both workers are in the state, at most msecs; the caller's thread handles
// its events meanwhile.
bool waitForBusWorkers(bus::RelaydMsgWorker *msgWorker, bus::RelaydQueryWorker *queryWorker,
                       int msecs, BusWorkersState wanted = BusWorkersState::Open);
