#pragma once
// An orderly stop when the program is told to end: SIGTERM, SIGINT and SIGHUP ask it to stop at
// its next safe point, as Cancel and Abort do; a second one of them ends the process at once
// with 128 + its number (through plat::ExitProcessNow's observer, so a trace still gets its exit
// line). SIGPIPE is ignored: a write to a pipe whose reader has gone fails with EPIPE where it
// is made, like any other failed write.
//
// A signal handler may do almost nothing, so it only notes the signal and wakes a watcher
// thread; the watcher calls the listeners (the program thread's display posts it a quit, see
// platform/ui/ProgramThread.h). Polling code asks StopRequested at its safe points.
#include <functional>

namespace plat {

// Installs the handlers and starts the watcher; once per process, later calls do nothing.
void InstallStopSignals();

// The signal that asked for the stop; 0 while none has.
int StopSignal();
inline bool StopRequested() {
    return StopSignal() != 0;
}
// The exit code of a program stopped by a signal: 128 + its number; `code` when none stopped it.
int StopExitCode(int code);

// Asks for a stop as signal `number` would (the watcher calls this; tests do too). Only the first
// request counts: true when this one did, and the listeners were called with it.
bool RequestStop(int number);

// Listeners are called once, on the thread that requests the stop (the watcher), with the signal's
// number; one that registers after the stop is called at once. The id removes it.
using StopListener = std::function<void(int number)>;
int AddStopListener(StopListener listener);
void RemoveStopListener(int id);

// Forgets a stop, for tests that run the program more than once in a process.
void ClearStopForTests();

}  // namespace plat
