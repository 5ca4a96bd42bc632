// Ctrl-C and SIGTERM as a flag a loop can look at, so a console command ends cleanly. A second
// signal ends the process at once, with the shell's exit code for it (128 + signal). Loops that
// sleep until something happens are woken by the signal too (a descriptor or a callback), so
// none has to look at the flag on a timer.
#pragma once

#include <functional>

namespace ririzuv {

void WatchInterruptSignals();
bool InterruptRequested();
// Whether one came since the last call; a command that must not be stopped refuses it and goes on.
bool ConsumeInterruptRequest();

// Readable once a signal has come (after WatchInterruptSignals; -1 before). For event loops
// that wait on descriptors; DrainInterruptSignalFd empties it after it woke them.
int InterruptSignalFd();
void DrainInterruptSignalFd();
// Called on a thread of its own after each signal (nullptr: no longer). For loops that wait on
// a condition variable. Do not combine with waiting on the descriptor in one process.
void SetInterruptCallback(std::function<void()> callback);

}  // namespace ririzuv
