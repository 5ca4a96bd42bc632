// An open drive for the length of one exchange: closed when it goes out of scope, on every way
// out of the code that opened it.
#pragma once

#include <string>
#include <utility>

#include "platform/drive_io.h"

namespace ririzuv {

class DriveHandle {
 public:
  DriveHandle() = default;
  DriveHandle(DriveIo* io, DriveOpenResult opened) : io_(io), opened_(std::move(opened)) {}
  DriveHandle(const DriveHandle&) = delete;
  DriveHandle& operator=(const DriveHandle&) = delete;
  DriveHandle(DriveHandle&& other) noexcept { *this = std::move(other); }
  DriveHandle& operator=(DriveHandle&& other) noexcept {
    if (this != &other) {
      Close();
      io_ = std::exchange(other.io_, nullptr);
      opened_ = std::exchange(other.opened_, DriveOpenResult{});
    }
    return *this;
  }
  ~DriveHandle() { Close(); }

  bool valid() const { return io_ != nullptr && opened_.ok(); }
  int fd() const { return opened_.handle; }
  DriveIo* io() const { return io_; }
  const std::string& device() const { return opened_.device; }
  int error() const { return opened_.error; }

  void Close() {
    if (valid()) io_->Close(opened_.handle);
    opened_.handle = -1;
  }

 private:
  DriveIo* io_ = nullptr;
  DriveOpenResult opened_;
};

}  // namespace ririzuv
