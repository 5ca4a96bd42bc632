#include "platform/linux/linux_drive_io.h"

#include <fcntl.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace ririzuv {
namespace {

// driver_status carries "sense buffer filled" next to real driver errors; sense alone, with a
// GOOD SCSI status, is a recovered condition and the command did its work.
constexpr unsigned kDriverSense = 0x08;

class RealCalls final : public SgIoSystemCalls {
 public:
  int Open(const char* path, int flags) override { return ::open(path, flags); }
  int SgIo(int fd, sg_io_hdr* request) override { return ::ioctl(fd, SG_IO, request); }
  int Close(int fd) override { return ::close(fd); }
};

}  // namespace

SgIoSystemCalls& RealSgIoSystemCalls() {
  static RealCalls calls;
  return calls;
}

std::string LinuxDriveIo::DevicePath(unsigned drive_number) {
  if (drive_number >= 26) return {};
  return std::string("/dev/sd") + static_cast<char>('a' + drive_number);
}

DriveOpenResult LinuxDriveIo::Open(unsigned drive_number, DriveAccess access) {
  DriveOpenResult result;
  result.device = DevicePath(drive_number);
  if (result.device.empty()) {
    result.device = "drive " + std::to_string(drive_number);
    result.error = ENODEV;
    return result;
  }
  // O_NONBLOCK: SG_IO needs no blocking open, and a bridge without medium must not stall the
  // open. Write access only when the exchange writes: closing a descriptor opened for writing
  // makes udev re-read the disk.
  const int flags =
      (access == DriveAccess::kReadWrite ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC;
  errno = 0;
  result.handle = calls_.Open(result.device.c_str(), flags);
  if (result.handle < 0) {
    result.handle = -1;
    result.error = errno != 0 ? errno : EIO;
  }
  return result;
}

// Success means the SCSI command itself succeeded, not only the ioctl: SG_IO returns 0 for a
// rejected or timed-out command too (CHECK CONDITION, a bridge that never finished, a vanished
// device) and reports it in the status fields. The channel above treats "false" as "no answer",
// so those fields are read here, or a dead bridge would look like an empty reply.
// A short transfer (resid) is not a failure: the caller's buffer is sized for the full length.
bool LinuxDriveIo::Execute(int handle, const ScsiCommand& command, std::span<uint8_t> data) {
  if (handle < 0 || data.size() < command.transfer_length) return false;
  unsigned char sense[kSgIoSenseLength] = {};
  unsigned char cdb[10];
  for (size_t i = 0; i < sizeof cdb; ++i) cdb[i] = command.cdb[i];

  sg_io_hdr request{};
  request.interface_id = 'S';
  request.cmd_len = sizeof cdb;
  request.cmdp = cdb;
  request.dxfer_direction = command.data_in ? SG_DXFER_FROM_DEV : SG_DXFER_TO_DEV;
  request.dxfer_len = command.transfer_length;
  request.dxferp = data.data();
  request.mx_sb_len = sizeof sense;
  request.sbp = sense;
  // The command's time-out is in seconds; SG_IO counts milliseconds.
  request.timeout = command.timeout_seconds * 1000u;

  if (calls_.SgIo(handle, &request) != 0) return false;
  return request.status == 0 && request.host_status == 0 &&
         (request.driver_status & ~kDriverSense) == 0;
}

void LinuxDriveIo::Close(int handle) {
  if (handle >= 0) calls_.Close(handle);
}

}  // namespace ririzuv
