// Ctrl-C and SIGTERM as a flag a loop can look at, so a console command ends cleanly. A second
// signal ends the process at once, with the shell's exit code for it (128 + signal).
#pragma once

namespace ririzuv {

void WatchInterruptSignals();
bool InterruptRequested();
// Whether one came since the last call; a command that must not be stopped refuses it and goes on.
bool ConsumeInterruptRequest();

}  // namespace ririzuv
