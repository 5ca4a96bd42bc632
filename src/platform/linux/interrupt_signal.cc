#include "platform/interrupt_signal.h"

#include <unistd.h>

#include <csignal>

namespace ririzuv {
namespace {

volatile std::sig_atomic_t g_interrupted = 0;

// The first signal asks for a clean end; a second one means the user will not wait for it.
void OnSignal(int signal) {
  if (g_interrupted != 0) _exit(128 + signal);
  g_interrupted = 1;
}

}  // namespace

void WatchInterruptSignals() {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool InterruptRequested() { return g_interrupted != 0; }

bool ConsumeInterruptRequest() {
  if (g_interrupted == 0) return false;
  g_interrupted = 0;
  return true;
}

}  // namespace ririzuv
