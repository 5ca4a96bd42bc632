// Physical drives on Linux: drive k is /dev/sd<k-th letter>, and each command goes to the disk
// through ioctl(SG_IO) with the CDB, direction, length and time-out of the ScsiCommand.
#pragma once

#include <string>

#include "platform/drive_io.h"
#include "platform/linux/sg_io_system_calls.h"

namespace ririzuv {

// Sense bytes the kernel may return; the product never reads them, but the room is reserved.
inline constexpr unsigned kSgIoSenseLength = 32;

class LinuxDriveIo final : public DriveIo {
 public:
  explicit LinuxDriveIo(SgIoSystemCalls& calls = RealSgIoSystemCalls()) : calls_(calls) {}

  // "/dev/sda" for 0 ... "/dev/sdz" for 25; empty beyond.
  static std::string DevicePath(unsigned drive_number);

  DriveOpenResult Open(unsigned drive_number, DriveAccess access) override;
  bool Execute(int handle, const ScsiCommand& command, std::span<uint8_t> data) override;
  void Close(int handle) override;

 private:
  SgIoSystemCalls& calls_;
};

}  // namespace ririzuv
