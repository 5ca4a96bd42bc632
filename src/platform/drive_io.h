// The physical drives as the product sees them: drive k (0..15) is opened, SCSI commands are
// executed on the open handle, and the handle is closed. Backends: SG_IO on Linux, the virtual
// enclosure, and test doubles.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "platform/scsi_command.h"

namespace ririzuv {

// READ(10) and INQUIRY need no write access. A descriptor that was open for writing makes udev
// re-probe the disk when it is closed, so reads must not ask for more.
enum class DriveAccess { kRead, kReadWrite };

struct DriveOpenResult {
  int handle = -1;     // -1 when the drive could not be opened
  int error = 0;       // errno-style reason when handle is -1
  std::string device;  // what was opened, e.g. "/dev/sdb" or "virtual drive 1"
  bool ok() const { return handle >= 0; }
};

class DriveIo {
 public:
  virtual ~DriveIo() = default;
  virtual DriveOpenResult Open(unsigned drive_number, DriveAccess access) = 0;
  // Runs one command; `data` holds exactly command.transfer_length bytes. True when the device
  // reported success.
  virtual bool Execute(int handle, const ScsiCommand& command, std::span<uint8_t> data) = 0;
  virtual void Close(int handle) = 0;
  // Runs `calls`, a group of calls that belong together (one controller exchange: open, frame
  // reads, reply polls, close). A backend that moves its calls to another thread moves the
  // whole group, so the group costs one hand-over instead of one per call. False when the wait
  // for it was given up (the program is closing); the group may then still be running, so it
  // must own what it writes. By default: here and now.
  virtual bool RunTogether(const std::function<void()>& calls) {
    calls();
    return true;
  }
};

}  // namespace ririzuv
