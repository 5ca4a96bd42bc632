#include "platform/interrupt_signal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <mutex>
#include <thread>

#include "platform/thread_name.h"

namespace ririzuv {
namespace {

volatile std::sig_atomic_t g_interrupted = 0;
int g_pipe[2] = {-1, -1};  // the handler writes a byte; waiting loops read it

// The first signal asks for a clean end; a second one means the user will not wait for it.
void OnSignal(int signal) {
  if (g_interrupted != 0) _exit(128 + signal);
  g_interrupted = 1;
  if (g_pipe[1] >= 0) {
    const int saved = errno;
    const char byte = 1;
    (void)!write(g_pipe[1], &byte, 1);  // non-blocking: a full pipe already wakes its reader
    errno = saved;
  }
}

std::mutex g_callback_mutex;
std::function<void()> g_callback;
bool g_callback_thread = false;

}  // namespace

void WatchInterruptSignals() {
  if (g_pipe[0] < 0 && pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) g_pipe[0] = g_pipe[1] = -1;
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

int InterruptSignalFd() { return g_pipe[0]; }

void DrainInterruptSignalFd() {
  char bytes[64];
  while (g_pipe[0] >= 0 && read(g_pipe[0], bytes, sizeof bytes) > 0) {
  }
}

void SetInterruptCallback(std::function<void()> callback) {
  std::lock_guard lock(g_callback_mutex);
  g_callback = std::move(callback);
  if (g_callback_thread || g_pipe[0] < 0) return;
  g_callback_thread = true;
  // Detached: it sleeps in poll for the life of the process and owns nothing that ends earlier.
  std::thread([] {
    NameCurrentThread("signals");
    for (;;) {
      fd_set readable;
      FD_ZERO(&readable);
      FD_SET(g_pipe[0], &readable);
      if (select(g_pipe[0] + 1, &readable, nullptr, nullptr, nullptr) < 0 && errno != EINTR) {
        return;
      }
      DrainInterruptSignalFd();
      std::function<void()> call;
      {
        std::lock_guard lock(g_callback_mutex);
        call = g_callback;
      }
      if (call) call();
    }
  }).detach();
}

}  // namespace ririzuv
