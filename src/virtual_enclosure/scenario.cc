#include "virtual_enclosure/scenario.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace ririzuv::virtual_enclosure {

DriveSetup PlainDiskSetup() {
  DriveSetup d;
  d.kind = DriveKind::kDisk;
  return d;
}

DriveSetup EnclosureDriveSetup() {
  DriveSetup d;
  d.kind = DriveKind::kEnclosure;
  d.vendor = "VIRTENCL";
  d.product = "Dual Bay Box";
  EnclosureState& s = d.enclosure.state;
  s.firmware_revision = FirmwareRevisionFromText("140520.1");
  s.array_mode = array_mode::kMirroring;
  return d;
}

Scenario DefaultScenario() {
  Scenario scenario;
  scenario.name = "default";
  scenario.drives[0] = PlainDiskSetup();

  DriveSetup& mirror = scenario.drives[1];
  mirror = EnclosureDriveSetup();
  EnclosureState& m = mirror.enclosure.state;
  m.bridge_kind = 0;
  m.product_name = "Virtual Dual Bay RAID";
  m.array_mode = array_mode::kMirroring;
  m.ports[0] = PresentDisk("VD-2000 Virtual Disk", "VDSN2000A0001", 1953525168);
  m.ports[1] = PresentDisk("VD-2000 Virtual Disk", "VDSN2000A0002", 1953525168);
  m.ports[0].sector_4k = true;  // one Advanced Format disk beside a 512-byte one
  m.configured_capacity = ArrayCapacity(m);

  DriveSetup& jbod = scenario.drives[2];
  jbod = EnclosureDriveSetup();
  EnclosureState& j = jbod.enclosure.state;
  j.bridge_kind = 1;
  j.firmware_revision = FirmwareRevisionFromText("131105.2");
  j.array_mode = array_mode::kJbod;
  j.ports[0] = PresentDisk("VD-1000 Virtual Disk", "VDSN1000B0001", 976773168);
  j.configured_capacity = ArrayCapacity(j);
  return scenario;
}

ScenarioResult LoadScenarioFile(const std::string& path) {
  ScenarioResult r;
  // Only a regular file of a sane size: a FIFO would block the start for ever and a device such
  // as /dev/zero would be read without end. The status follows symbolic links, as opening does.
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(path, ec);
  if (ec) {
    r.error = "cannot open the file: " + ec.message();
    return r;
  }
  if (std::filesystem::is_directory(status)) {
    r.error = "cannot use it: it is a directory, not a scenario file";
    return r;
  }
  if (!std::filesystem::is_regular_file(status)) {
    r.error = "cannot use it: not a regular file";
    return r;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    r.error = std::string("cannot open the file: ") + std::strerror(errno);
    return r;
  }
  // The size is read as the file is, not asked beforehand: a file may grow, and some report 0.
  std::string text(kMaxScenarioFileSize + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (in.bad()) {
    r.error = std::string("cannot read the file: ") + std::strerror(errno);
    return r;
  }
  text.resize(static_cast<size_t>(in.gcount()));
  if (text.size() > kMaxScenarioFileSize) {
    r.error = "cannot use it: larger than " + std::to_string(kMaxScenarioFileSize / 1024) +
              " KiB, which no scenario needs";
    return r;
  }
  return LoadScenario(text);
}

}  // namespace ririzuv::virtual_enclosure
