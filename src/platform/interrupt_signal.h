// Ctrl-C and SIGTERM as a flag a loop can look at, so a console command ends cleanly.
#pragma once

namespace ririzuv {

void WatchInterruptSignals();
bool InterruptRequested();

}  // namespace ririzuv
