#include "virtual_enclosure/scenario.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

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
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    ScenarioResult r;
    r.error = std::string("cannot open the file: ") + std::strerror(errno);
    return r;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return LoadScenario(text.str());
}

}  // namespace ririzuv::virtual_enclosure
