/*
 * Builds the fixed log texts from an enclosure snapshot. InformationBlock lists an enclosure with
 * one state line and detail lines per disk, and MemberChangeLines words a single disk's new state
 * with the time stamp. Both share the same model, serial and capacity detail lines and add the
 * disk's port code in hex, which in the change lines runs straight into the stamp.
 */
#include "eventlog/log_texts.h"

#include "enclosure/firmware_revision.h"
#include "enclosure/status_texts.h"

namespace ririzuv::eventlog {
namespace {

// Any disk other than kHdd1 is named HDD2.
const char* Name(Disk disk) { return disk == Disk::kHdd1 ? "HDD1" : "HDD2"; }

std::string Sectors(uint64_t sectors) {
  // The capacity text is followed by the raw count, e.g. 1000 sectors ends in "(1000 Sectors)".
  return CapacityText(sectors) + "(" + std::to_string(sectors) + " Sectors)";
}

std::string Model(const EnclosureStatus& r, Disk disk) {
  return DiskText(r.model(disk), DiskTextKind::kModel);
}

std::string Serial(const EnclosureStatus& r, Disk disk) {
  return DiskText(r.serial(disk), DiskTextKind::kSerial);
}

std::string Speed(const EnclosureStatus& r, Disk disk) {
  return std::string(LinkSpeedText(r.link_speed(disk)));
}

// Detail lines with the given indent; the HDD1 absent case of the information block alone has
// no space after "Model no.:".
void AddDetails(std::vector<std::string>& out, const std::string& indent, const EnclosureStatus& r,
                Disk disk, bool model_without_space = false) {
  out.push_back(indent + (model_without_space ? "Model no.:" : "Model no.: ") + Model(r, disk));
  out.push_back(indent + "Serial no.: \"" + Serial(r, disk) + "\"");
  out.push_back(indent + "Capacity : " + Sectors(r.capacity(disk)));
}

// State lines are indented two spaces and details four, except the inserted line, which has no
// indent and no details.
void AddDiskState(std::vector<std::string>& out, const EnclosureStatus& r, Disk disk) {
  const std::string name = Name(disk);
  const std::string xx = HexByte(r.port_code(disk));
  const std::string details = "    ";
  switch (r.disk_state(disk)) {
    case DiskState::kAbsent:
      out.push_back("  " + name + " is absent. " + xx);
      // A serial of blanks is the identity detection gives a disk it never saw: nothing to name.
      if (Serial(r, disk).find_first_not_of(' ') != std::string::npos) {
        AddDetails(out, details, r, disk, disk == Disk::kHdd1);
      }
      break;
    case DiskState::kPresent:
      out.push_back("  " + name + " is present.(SATA" + Speed(r, disk) + ")" + xx);
      AddDetails(out, details, r, disk);
      break;
    case DiskState::kFailed: {
      const uint8_t activity = r.activity_flags();
      // kMatchedSsd wins over kScanOrTooSmall. E.g. both bits set give "Matched SSD, Reboot." and
      // neither gives "Unmatched SSD.".
      const char* why = (activity & activity_flag::kMatchedSsd)       ? "Matched SSD, Reboot."
                        : (activity & activity_flag::kScanOrTooSmall) ? "Capacity too small."
                                                                      : "Unmatched SSD.";
      out.push_back("  " + name + " was failed, " + why + xx);
      AddDetails(out, details, r, disk);
      break;
    }
    case DiskState::kInserted:
      out.push_back(name + " was inserted." + xx);
      break;
    case DiskState::kNone:
      break;
  }
}

}  // namespace

std::string DashLine() { return std::string(kDashLineLength, '-'); }

std::vector<std::string> InformationBlock(int enclosure, const EnclosureSnapshot& e) {
  const IdentificationImage image(e.identification);
  const EnclosureStatus& r = e.record;
  std::vector<std::string> out;
  // The index is zero-based and shown one higher, so index 0 reads "Device1 information :".
  out.push_back("Device" + std::to_string(enclosure + 1) + " information :");
  // The enclosure model comes from fixed offsets in the identification image, not from the status
  // record.
  out.push_back("Model# " + DiskText(image.subspan<identification_offset::kEnclosureModel,
                                                   identification_offset::kEnclosureModelWidth>(),
                                     DiskTextKind::kModel));
  out.push_back(std::string(ModeName(r.mode_code())) + ", F/W Rev. " + FirmwareRevisionText(image));
  out.push_back("Configured Capacity : " + Sectors(r.configured_capacity()));
  // Disks follow kDisks order, each adding its state line and any detail lines.
  for (Disk disk : kDisks) AddDiskState(out, r, disk);
  return out;
}

std::vector<std::string> MemberChangeLines(int enclosure, Disk disk, DiskState state,
                                           const EnclosureStatus& r, const std::string& stamp) {
  // E.g. enclosure 1 with HDD2 gives the head "D2 HDD2".
  const std::string head = "D" + std::to_string(enclosure + 1) + " " + Name(disk);
  const std::string xx = HexByte(r.port_code(disk));
  std::vector<std::string> out;
  switch (state) {
    case DiskState::kAbsent:
      out.push_back(head + " was removed, " + xx + stamp);
      break;
    case DiskState::kPresent:
      // HDD2's text has a comma before "(SATA" that HDD1's has not.
      out.push_back(head +
                    (disk == Disk::kHdd1 ? " was initialized (SATA" : " was initialized, (SATA") +
                    Speed(r, disk) + "), " + xx + stamp);
      // Detail lines here are indented two spaces, half the information block's indent.
      AddDetails(out, "  ", r, disk);
      break;
    case DiskState::kFailed:
      // Unlike in the information block, a failure here always gives the capacity reason, whatever
      // the activity flags.
      out.push_back(head + " was failed, Capacity too small." + xx + stamp);
      AddDetails(out, "  ", r, disk);
      break;
    case DiskState::kInserted:
      out.push_back(head + " was inserted, " + xx + stamp);
      break;
    case DiskState::kNone:
      break;
  }
  return out;
}

}  // namespace ririzuv::eventlog
