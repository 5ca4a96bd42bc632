// Volumes from sysfs: every partition of an sd disk, and an sd disk without partitions whose
// own device is mounted (a filesystem written across the whole disk).
#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

#include "platform/volume_table.h"

namespace ririzuv {
namespace {

namespace fs = std::filesystem;

constexpr uint64_t kSysfsSectorSize = 512;  // sysfs start and size count 512-byte units

std::string ReadFirstLine(const fs::path& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// Directory entries without exceptions: a disk vanishing mid-scan just ends its listing.
std::vector<fs::path> Entries(const fs::path& dir) {
  std::vector<fs::path> paths;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    paths.push_back(it->path());
  }
  return paths;
}

uint64_t ReadNumber(const fs::path& path) {
  const std::string text = ReadFirstLine(path);
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return value;
}

// "sdb" gives 1; anything that is not sd plus one letter is no physical drive of ours.
bool SdDiskNumber(const std::string& name, unsigned* number) {
  if (name.size() != 3 || name.compare(0, 2, "sd") != 0 || name[2] < 'a' || name[2] > 'z') {
    return false;
  }
  *number = static_cast<unsigned>(name[2] - 'a');
  return true;
}

// What mountinfo says is mounted: device numbers ("8:17") and source paths ("/dev/sdb1").
struct Mounts {
  std::set<std::string> device_numbers;
  std::set<std::string> sources;

  bool Has(const std::string& dev, const std::string& name) const {
    return (!dev.empty() && device_numbers.count(dev) > 0) || sources.count("/dev/" + name) > 0;
  }
};

// mountinfo line: id parent major:minor root mount-point options [optional...] - type source ...
Mounts ReadMounts(const fs::path& mountinfo) {
  Mounts mounts;
  std::ifstream in(mountinfo);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string id, parent, dev, field;
    if (!(fields >> id >> parent >> dev)) continue;
    mounts.device_numbers.insert(dev);
    while (fields >> field && field != "-") {
    }
    std::string type, source;
    if (fields >> type >> source) mounts.sources.insert(source);
  }
  return mounts;
}

class LinuxVolumeTable final : public VolumeTable {
 public:
  explicit LinuxVolumeTable(fs::path root) : root_(std::move(root)) {}

  std::vector<Volume> List() const override {
    std::vector<Volume> volumes;
    const Mounts mounts = ReadMounts(root_ / "proc/self/mountinfo");
    for (const fs::path& dir : Entries(root_ / "sys/block")) {
      const std::string disk = dir.filename().string();
      unsigned number = 0;
      if (!SdDiskNumber(disk, &number)) continue;
      AddDisk(dir, disk, number, mounts, &volumes);
    }
    std::sort(volumes.begin(), volumes.end(),
              [](const Volume& a, const Volume& b) { return a.name < b.name; });
    return volumes;
  }

 private:
  static void AddDisk(const fs::path& dir, const std::string& disk, unsigned number,
                      const Mounts& mounts, std::vector<Volume>* volumes) {
    // A USB disk reports removable 0, as a fixed disk; card readers and sticks report 1.
    const uint8_t type =
        ReadFirstLine(dir / "removable") == "1" ? kDriveTypeRemovable : kDriveTypeFixed;
    bool has_partitions = false;
    for (const fs::path& part : Entries(dir)) {
      const std::string name = part.filename().string();
      std::error_code ec;
      if (name.rfind(disk, 0) != 0 || !fs::exists(part / "partition", ec)) continue;
      has_partitions = true;
      volumes->push_back({name, number, ReadNumber(part / "start") * kSysfsSectorSize,
                          ReadNumber(part / "size") * kSysfsSectorSize, type,
                          mounts.Has(ReadFirstLine(part / "dev"), name)});
    }
    if (!has_partitions && mounts.Has(ReadFirstLine(dir / "dev"), disk)) {
      volumes->push_back(
          {disk, number, 0, ReadNumber(dir / "size") * kSysfsSectorSize, type, true});
    }
  }

  fs::path root_;
};

}  // namespace

std::unique_ptr<VolumeTable> MakeLinuxVolumeTable(fs::path root) {
  return std::make_unique<LinuxVolumeTable>(std::move(root));
}

}  // namespace ririzuv
