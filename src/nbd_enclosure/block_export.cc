/*
 * Turns byte ranges on one drive into sector commands. Read and Write check the range against
 * size_, then either pass whole sectors straight through or work in a temporary buffer of whole
 * sectors. ReadSectors and WriteSectors split each run into pieces of at most
 * kMaxSectorsPerCommand sectors, each one READ(10) or WRITE(10) executed on the handle Open
 * returned. The first failed piece ends the request, so earlier pieces may already have been
 * moved.
 */
#include "nbd_enclosure/block_export.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/scsi_command.h"

namespace ririzuv::nbd_enclosure {

BlockExport::BlockExport(DriveIo& io, unsigned drive, uint64_t size_bytes)
    : io_(io),
      drive_(drive),
      size_(std::min(size_bytes, kMaxExportBytes) / kSectorSize * kSectorSize) {}

int BlockExport::Open(int& handle) {
  const DriveOpenResult r = io_.Open(drive_, DriveAccess::kReadWrite);
  handle = r.handle;
  // A failed open that carries no errno becomes EIO, so a failure never reads as 0.
  return r.ok() ? 0 : (r.error != 0 ? r.error : EIO);
}

void BlockExport::Close(int handle) { io_.Close(handle); }

bool BlockExport::InRange(uint64_t offset, uint64_t length) const {
  // Checking the offset first keeps size_ - offset from wrapping, and the subtraction avoids
  // overflow in offset + length; with size_ 1024, offset 1000 and length 100, 100 <= 24 fails.
  return offset <= size_ && length <= size_ - offset;
}

bool BlockExport::ReadSectors(int handle, uint64_t first, uint64_t count, uint8_t* out) {
  while (count > 0) {
    // At most 128, so the count fits the one-byte field.
    const auto n = static_cast<uint8_t>(std::min<uint64_t>(count, kMaxSectorsPerCommand));
    const ScsiCommand command = Read10Command(static_cast<uint32_t>(first), n);
    if (!io_.Execute(handle, command, std::span<uint8_t>(out, size_t{n} * kSectorSize))) {
      return false;
    }
    first += n;
    count -= n;
    out += size_t{n} * kSectorSize;
  }
  return true;
}

bool BlockExport::WriteSectors(int handle, uint64_t first, uint64_t count, const uint8_t* in) {
  while (count > 0) {
    const auto n = static_cast<uint8_t>(std::min<uint64_t>(count, kMaxSectorsPerCommand));
    const ScsiCommand command = Write10Command(static_cast<uint32_t>(first), n);
    // The backend's span is mutable for both directions; a write only reads from it.
    std::span<uint8_t> data(const_cast<uint8_t*>(in), size_t{n} * kSectorSize);
    if (!io_.Execute(handle, command, data)) return false;
    first += n;
    count -= n;
    in += size_t{n} * kSectorSize;
  }
  return true;
}

int BlockExport::Read(int handle, std::span<uint8_t> out, uint64_t offset) {
  if (!InRange(offset, out.size())) return EINVAL;
  if (out.empty()) return 0;
  const uint64_t first = offset / kSectorSize;
  // end is exclusive and rounded up; with 512-byte sectors, offset 700 and 400 bytes give first 1,
  // end 3 and head 188.
  const uint64_t end = (offset + out.size() + kSectorSize - 1) / kSectorSize;
  const uint64_t head = offset % kSectorSize;
  // Aligned on both ends: the caller's buffer is the transfer buffer, with no copy.
  if (head == 0 && out.size() % kSectorSize == 0) {
    return ReadSectors(handle, first, end - first, out.data()) ? 0 : EIO;
  }
  std::vector<uint8_t> sectors((end - first) * kSectorSize);
  if (!ReadSectors(handle, first, end - first, sectors.data())) return EIO;
  // Only the asked bytes are copied out, starting head bytes into the first sector.
  std::memcpy(out.data(), sectors.data() + head, out.size());
  return 0;
}

int BlockExport::Write(int handle, std::span<const uint8_t> in, uint64_t offset) {
  if (!InRange(offset, in.size())) return EINVAL;
  if (in.empty()) return 0;
  const uint64_t first = offset / kSectorSize;
  const uint64_t end = (offset + in.size() + kSectorSize - 1) / kSectorSize;
  const uint64_t head = offset % kSectorSize;
  if (head == 0 && in.size() % kSectorSize == 0) {
    return WriteSectors(handle, first, end - first, in.data()) ? 0 : EIO;
  }
  // A partial sector keeps the bytes around the written range: read the edge sectors first.
  std::vector<uint8_t> sectors((end - first) * kSectorSize);
  // Only the edge sectors need their old bytes; the middle ones are overwritten whole by the
  // memcpy below.
  if (!ReadSectors(handle, first, 1, sectors.data())) return EIO;
  // When the range lies in one sector, the first read already covers both edges.
  if (end - first > 1 &&
      !ReadSectors(handle, end - 1, 1, sectors.data() + (end - first - 1) * kSectorSize)) {
    return EIO;
  }
  std::memcpy(sectors.data() + head, in.data(), in.size());
  // The whole span, edges included, goes back in one run of commands.
  return WriteSectors(handle, first, end - first, sectors.data()) ? 0 : EIO;
}

}  // namespace ririzuv::nbd_enclosure
