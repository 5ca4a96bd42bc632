// A drive backend whose calls wait in the backend while the test holds them, as a stalled USB
// device would, and that notes every call, its thread and how many ran at once.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/drive_io.h"

namespace ririzuv::testing {

class GatedIo final : public DriveIo {
 public:
  ~GatedIo() override {
    if (on_destroyed) on_destroyed();
  }

  DriveOpenResult Open(unsigned drive, DriveAccess) override {
    Enter("open " + std::to_string(drive), !hold_only_lba);
    DriveOpenResult r;
    r.handle = static_cast<int>(10 + drive);
    r.device = "gated " + std::to_string(drive);
    Leave();
    return r;
  }
  bool Execute(int handle, const ScsiCommand& command, std::span<uint8_t> data) override {
    const bool may_hold = !hold_only_lba || *hold_only_lba == command.lba();
    Enter("read " + std::to_string(command.lba()) + " on " + std::to_string(handle), may_hold);
    Leave();
    if (throw_on_lba && *throw_on_lba == command.lba()) throw std::runtime_error("device gone");
    std::fill(data.begin(), data.end(), static_cast<uint8_t>(command.lba()));
    return true;
  }
  void Close(int handle) override {
    Enter("close " + std::to_string(handle), !hold_only_lba);
    Leave();
  }

  // Calls from now on wait in the backend until Release().
  void Hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
  }
  void Release() {
    std::lock_guard lock(mutex_);
    held_ = false;
    changed_.notify_all();
  }
  // Returns once `n` calls have entered the backend.
  void AwaitEntered(size_t n) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return calls_.size() >= n; });
  }
  std::vector<std::string> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  std::thread::id thread_of_last_call() const {
    std::lock_guard lock(mutex_);
    return thread_;
  }
  int most_at_once() const { return most_at_once_; }

  std::optional<uint32_t> throw_on_lba;
  std::optional<uint32_t> hold_only_lba;  // Hold() stops only reads of this LBA
  std::function<void()> on_destroyed;

 private:
  void Enter(std::string what, bool may_hold = true) {
    std::unique_lock lock(mutex_);
    calls_.push_back(std::move(what));
    thread_ = std::this_thread::get_id();
    most_at_once_ = std::max(most_at_once_.load(), ++inside_);
    changed_.notify_all();
    changed_.wait(lock, [&] { return !held_ || !may_hold; });
  }
  void Leave() {
    std::lock_guard lock(mutex_);
    --inside_;
  }

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool held_ = false;
  std::vector<std::string> calls_;
  std::thread::id thread_;
  int inside_ = 0;
  std::atomic<int> most_at_once_{0};
};

}  // namespace ririzuv::testing
