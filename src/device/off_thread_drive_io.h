// Runs every call of a drive backend on one helper thread, so a call that blocks in the kernel
// (a USB device that stalls) does not stop the calling thread from handling its events: while a
// call lasts, the caller runs a pump (the window: its event processing) about every 10 ms.
// Calls stay one at a time, in the order they were made; the data of the program stays with the
// caller, only the system call moves.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "platform/drive_io.h"

namespace ririzuv {

class OffThreadDriveIo final : public DriveIo {
 public:
  // How often a waiting caller runs the pump, and how long a call must last before it first does
  // (a quick call never lets events in).
  static constexpr std::chrono::milliseconds kPumpInterval{10};
  // How long the destructor waits for a call still in the backend before leaving it behind.
  static constexpr std::chrono::milliseconds kExitWait{100};

  // `pump` may be empty; it is run on whichever thread waits (Qt's event processing is a no-op
  // off the GUI thread). An event handler it runs may make calls of its own: they queue behind
  // the one in flight.
  OffThreadDriveIo(std::shared_ptr<DriveIo> inner, std::function<void()> pump);
  ~OffThreadDriveIo() override;
  OffThreadDriveIo(const OffThreadDriveIo&) = delete;
  OffThreadDriveIo& operator=(const OffThreadDriveIo&) = delete;

  // A backend that throws throws here too, on the caller's thread.
  DriveOpenResult Open(unsigned drive_number, DriveAccess access) override;
  bool Execute(int handle, const ScsiCommand& command, std::span<uint8_t> data) override;
  void Close(int handle) override;
  // The whole group on the helper thread (its calls go straight to the backend there), while
  // the caller waits and pumps as for a single call.
  bool RunTogether(const std::function<void()>& calls) override;

  // The program is closing: every wait ends now and its call counts as failed (an open as
  // ECANCELED, a command as a failed read); later opens and commands fail at once without
  // reaching the backend. Closes still reach it, after whatever is in flight, without being
  // waited for. Any thread; idempotent.
  void GiveUp();
  [[nodiscard]] bool given_up() const;
  // Whether the backend is inside a call at this moment (after GiveUp: a device still stalled).
  [[nodiscard]] bool CallInFlight() const;

 private:
  struct Job;
  struct State;

  // Queues `job`; false when it may no longer reach the backend.
  bool Submit(const std::shared_ptr<Job>& job);
  [[nodiscard]] bool OnHelper() const;
  // Waits for `job`, pumping; false when the wait was given up. Rethrows what the backend threw.
  bool Wait(const std::shared_ptr<Job>& job);
  static void Serve(const std::shared_ptr<State>& state);

  std::shared_ptr<State> state_;
  std::function<void()> pump_;
};

}  // namespace ririzuv
