// The computer's volumes and the disk extent each lies on: where a drive letter stood, a volume
// name such as "sdb1" stands. The status page uses it to say which volumes live on an enclosure.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace ririzuv {

inline constexpr uint8_t kDriveTypeRemovable = 2;
inline constexpr uint8_t kDriveTypeFixed = 3;

struct Volume {
  std::string name;           // "sdb1", or "sdc" for a filesystem on the whole disk
  unsigned disk_number = 0;   // physical drive number: the letter index of sdX (sda = 0)
  uint64_t start_offset = 0;  // bytes from the start of the disk
  uint64_t length = 0;        // bytes
  uint8_t drive_type = kDriveTypeFixed;
  bool mounted = false;

  bool operator==(const Volume&) const = default;
};

class VolumeTable {
 public:
  virtual ~VolumeTable() = default;
  // Volumes on sd disks, sorted by name. Empty when nothing can be read.
  [[nodiscard]] virtual std::vector<Volume> List() const = 0;
};

// Reads <root>/sys/block and <root>/proc/self/mountinfo; tests pass a fake tree as root.
std::unique_ptr<VolumeTable> MakeLinuxVolumeTable(std::filesystem::path root = "/");

}  // namespace ririzuv
