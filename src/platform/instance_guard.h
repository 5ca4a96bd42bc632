// A named lock held by one process at a time: the desktop program takes "KV_GUI" so a second
// copy ends quietly, and the CLI takes the same lock around controller exchanges so two
// processes never interleave their command sequences on one enclosure.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ririzuv {

class Clock;

enum class LockOutcome { kAcquired, kHeldElsewhere, kFailed };

struct LockAttempt {
  LockOutcome outcome = LockOutcome::kFailed;
  std::string error;  // for kFailed: why the lock file could not be used
};

class InstanceGuard {
 public:
  // Takes the lock named `name` in the runtime folder without waiting; nullopt when another
  // holder has it or the lock file cannot be made.
  [[nodiscard]] static std::optional<InstanceGuard> Acquire(std::string_view name);
  // The same in `folder` (created 0700 when missing), telling a held lock from a failure.
  [[nodiscard]] static std::optional<InstanceGuard> TryAcquire(std::string_view name,
                                                               const std::filesystem::path& folder,
                                                               LockAttempt* attempt = nullptr);
  // Tries again every `retry` until `timeout` has passed on `clock`.
  [[nodiscard]] static std::optional<InstanceGuard> AcquireWithin(
      std::string_view name, const std::filesystem::path& folder, Clock& clock,
      std::chrono::milliseconds timeout,
      std::chrono::milliseconds retry = std::chrono::milliseconds(50),
      LockAttempt* attempt = nullptr);

  InstanceGuard(InstanceGuard&& other) noexcept;
  InstanceGuard& operator=(InstanceGuard&& other) noexcept;
  InstanceGuard(const InstanceGuard&) = delete;
  InstanceGuard& operator=(const InstanceGuard&) = delete;
  ~InstanceGuard();

  const std::filesystem::path& path() const { return path_; }

 private:
  InstanceGuard(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
  void Release();

  int fd_ = -1;
  std::filesystem::path path_;
};

}  // namespace ririzuv
