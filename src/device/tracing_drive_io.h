// Wraps a drive backend and writes one line per transport command, for `--trace`:
// "READ10 <lba> <count> ok|fail", "WRITE10 <lba> <count> ok|fail", "INQUIRY ok|fail".
#pragma once

#include <functional>
#include <string>

#include "platform/drive_io.h"

namespace ririzuv {

class TracingDriveIo final : public DriveIo {
 public:
  using Sink = std::function<void(const std::string& line)>;
  TracingDriveIo(DriveIo& inner, Sink sink) : inner_(inner), sink_(std::move(sink)) {}

  DriveOpenResult Open(unsigned drive_number, DriveAccess access) override {
    return inner_.Open(drive_number, access);
  }
  bool Execute(int handle, const ScsiCommand& command, std::span<uint8_t> data) override;
  void Close(int handle) override { inner_.Close(handle); }
  bool RunTogether(const std::function<void()>& calls) override {
    return inner_.RunTogether(calls);
  }

  static std::string Describe(const ScsiCommand& command, bool ok);

 private:
  DriveIo& inner_;
  Sink sink_;
};

}  // namespace ririzuv
