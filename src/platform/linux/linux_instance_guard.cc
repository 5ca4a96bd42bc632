// flock on a file in the runtime folder: the kernel drops the lock when the process ends, so a
// crashed instance never leaves a stale lock behind.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/instance_guard.h"
#include "platform/private_files.h"

namespace ririzuv {
namespace {

namespace fs = std::filesystem;

void Report(LockAttempt* attempt, LockOutcome outcome, std::string error = {}) {
  if (attempt != nullptr) *attempt = {outcome, std::move(error)};
}

// A shared folder such as /tmp could hold a folder planted by someone else; a lock there could
// be held by them and keep the program from starting, so only a folder of our own is used.
bool FolderIsOurs(const fs::path& folder, std::string* error) {
  struct stat info {};
  if (lstat(folder.c_str(), &info) != 0) {
    *error = "cannot use " + folder.string() + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISDIR(info.st_mode) || info.st_uid != geteuid()) {
    *error = "cannot use " + folder.string() + ": it is not a folder of this user";
    return false;
  }
  return true;
}

}  // namespace

std::optional<InstanceGuard> InstanceGuard::Acquire(std::string_view name) {
  return TryAcquire(name, RuntimeFolder());
}

std::optional<InstanceGuard> InstanceGuard::TryAcquire(std::string_view name,
                                                       const fs::path& folder,
                                                       LockAttempt* attempt) {
  std::string error;
  if (!CreatePrivateFolder(folder, &error) || !FolderIsOurs(folder, &error)) {
    Report(attempt, LockOutcome::kFailed, error);
    return std::nullopt;
  }
  fs::path path = folder / (std::string(name) + ".lock");
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    Report(attempt, LockOutcome::kFailed,
           "cannot open " + path.string() + ": " + std::strerror(errno));
    return std::nullopt;
  }
  int result;
  do {
    result = flock(fd, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    const int e = errno;
    close(fd);
    if (e == EWOULDBLOCK) {
      Report(attempt, LockOutcome::kHeldElsewhere);
    } else {
      Report(attempt, LockOutcome::kFailed,
             "cannot lock " + path.string() + ": " + std::strerror(e));
    }
    return std::nullopt;
  }
  Report(attempt, LockOutcome::kAcquired);
  return InstanceGuard(fd, std::move(path));
}

std::optional<InstanceGuard> InstanceGuard::AcquireWithin(std::string_view name,
                                                          const fs::path& folder, Clock& clock,
                                                          std::chrono::milliseconds timeout,
                                                          std::chrono::milliseconds retry,
                                                          LockAttempt* attempt) {
  const auto start = clock.SinceStart();
  for (;;) {
    LockAttempt local;
    std::optional<InstanceGuard> guard = TryAcquire(name, folder, &local);
    if (attempt != nullptr) *attempt = local;
    if (guard || local.outcome == LockOutcome::kFailed) return guard;
    if (clock.SinceStart() - start >= timeout) return std::nullopt;
    clock.Sleep(retry);
  }
}

InstanceGuard::InstanceGuard(InstanceGuard&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

InstanceGuard& InstanceGuard::operator=(InstanceGuard&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

InstanceGuard::~InstanceGuard() { Release(); }

// The lock file stays: removing it would let a newcomer lock a fresh file while a waiter
// still holds the old, unlinked one.
void InstanceGuard::Release() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

}  // namespace ririzuv
