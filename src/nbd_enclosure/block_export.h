// One physical drive of the virtual enclosure presented as a plain block device: a byte range
// asked of the device becomes the READ(10) or WRITE(10) commands a disk behind a USB bridge
// receives, so whoever reads the device (a VM's kernel, a disk tool) talks to the controller.
#pragma once

#include <cstdint>
#include <span>

#include "platform/drive_io.h"

namespace ririzuv::nbd_enclosure {

// READ(10) carries a 32-bit LBA: the device ends there.
inline constexpr uint64_t kMaxExportBytes = (uint64_t{1} << 32) * 512;
// One command moves at most this many sectors (the count travels in one byte); larger requests
// are split, each piece a command of its own as a kernel would issue them.
inline constexpr uint32_t kMaxSectorsPerCommand = 128;

class BlockExport {
 public:
  // `size_bytes` is what the device reports; it is rounded down to whole sectors.
  BlockExport(DriveIo& io, unsigned drive, uint64_t size_bytes);

  uint64_t size() const { return size_; }

  // One connection's view of the drive: opened read-write (the guest may write). 0 or an
  // errno-style code (ENOENT while the drive is detached).
  int Open(int& handle);
  void Close(int handle);

  // 0, or EIO when a command failed (a detached drive, a scripted read error) and EINVAL for a
  // range outside the device. The data keeps sector granularity: a range that does not start or
  // end on a sector boundary reads the sectors around it, and a write merges into them.
  int Read(int handle, std::span<uint8_t> out, uint64_t offset);
  int Write(int handle, std::span<const uint8_t> in, uint64_t offset);

 private:
  bool InRange(uint64_t offset, uint64_t length) const;
  bool ReadSectors(int handle, uint64_t first, uint64_t count, uint8_t* out);
  bool WriteSectors(int handle, uint64_t first, uint64_t count, const uint8_t* in);

  DriveIo& io_;
  unsigned drive_;
  uint64_t size_;
};

}  // namespace ririzuv::nbd_enclosure
