/*
 * Builds the JSON entries that detect and status print, from a detection slot, the identification
 * block and the status record, and renders those same entries as text. The text functions read
 * nothing but the JSON entry, so both forms come from the same values. Controller texts are
 * stripped of trailing blanks and converted from Latin-1 to UTF-8 before they are stored.
 */
#include "cli/enclosure_report.h"

#include <sstream>

#include "cli/hex_dump.h"
#include "cli/json_text.h"
#include "enclosure/identification_image.h"
#include "enclosure/firmware_revision.h"
#include "enclosure/status_texts.h"

namespace ririzuv::cli {
namespace {

// Controller texts come padded with blanks to their field width; scripts want the value.
std::string WithoutPadding(std::string text) { return text.erase(text.find_last_not_of(' ') + 1); }

}  // namespace

// A volume belongs to the drive when its disk number equals the drive index; the names keep the
// order of `volumes`.
std::vector<std::string> VolumesOnDrive(const std::vector<Volume>& volumes, int drive) {
  std::vector<std::string> names;
  for (const Volume& v : volumes)
    if (static_cast<int>(v.disk_number) == drive) names.push_back(v.name);
  return names;
}

std::string DiskStateWord(DiskState state) {
  switch (state) {
    case DiskState::kAbsent:
      return "absent";
    case DiskState::kPresent:
      return "present";
    case DiskState::kFailed:
      return "too_small";  // the only failure the controller names: capacity too small
    case DiskState::kInserted:
      return "inserted";
    case DiskState::kNone:
      break;
  }
  // kNone, and any value that matches no case, falls through to "none".
  return "none";
}

nlohmann::json DetectEntry(int slot_index, const EnclosureSlot& slot,
                           const IdentificationBlock& identification,
                           const std::vector<std::string>& volumes) {
  const IdentificationImage image(identification);
  nlohmann::json j;
  j["slot"] = slot_index;
  j["drive"] = slot.drive();
  j["bridge_kind"] = slot.bridge_kind;
  // A flash that could not be read has no type; 00 would pass for one.
  j["flash_type"] = slot.flash_type_known ? nlohmann::json(HexByte(slot.flash_type)) : nullptr;
  // The enclosure model is cut from its fixed-width field of the identification block, read with
  // zero bytes taken as spaces, and then stripped of trailing blanks.
  j["model"] = Latin1ToUtf8(WithoutPadding(
      DiskText(std::span<const uint8_t>(identification)
                   .subspan(identification_offset::kEnclosureModel,
                            identification_offset::kEnclosureModelWidth),
               DiskTextKind::kModelZerosAsSpaces)));
  j["firmware"] = Latin1ToUtf8(FirmwareRevisionText(image));
  j["ports_swapped"] = slot.ports_swapped;
  j["hybrid"] = slot.hybrid;
  nlohmann::json names = nlohmann::json::array();
  // Each volume name is converted to UTF-8 on its own.
  for (const std::string& v : volumes) names.push_back(Latin1ToUtf8(v));
  j["volumes"] = names;
  return j;
}

std::string DetectText(const nlohmann::json& e) {
  std::ostringstream s;
  s << "slot " << e["slot"].get<int>() << ": drive " << e["drive"].get<int>() << ", bridge kind "
    << e["bridge_kind"].get<int>() << ", flash type "
    << (e["flash_type"].is_null() ? "unknown" : e["flash_type"].get<std::string>()) << ", model \""
    << e["model"].get<std::string>() << "\", firmware " << e["firmware"].get<std::string>()
    << (e["ports_swapped"].get<bool>() ? ", ports swapped" : "")
    << (e["hybrid"].get<bool>() ? ", hybrid" : "") << ", volumes [";
  // Names are joined by single spaces inside the brackets: volumes A and B print as "[A B]", and
  // no volumes print as "[]".
  bool first = true;
  for (const auto& v : e["volumes"]) {
    s << (first ? "" : " ") << v.get<std::string>();
    first = false;
  }
  s << "]\n";
  return s.str();
}

nlohmann::json StatusEntry(int slot_index, const EnclosureSlot& slot,
                           const IdentificationBlock& identification,
                           const EnclosureStatus& record) {
  // The firmware text and the hybrid flag choose the switches; scan_display among them decides how
  // HealthText words the state.
  const std::string firmware = FirmwareRevisionText(IdentificationImage(identification));
  const FirmwareSwitches switches = FirmwareSwitchesOf(firmware, slot.hybrid);
  std::string health = HealthText(record, switches.scan_display);
  for (char& c : health) c = c == '\n' ? ' ' : c;  // one line, as scripts want it
  nlohmann::json j;
  j["slot"] = slot_index;
  j["drive"] = slot.drive();
  j["bridge_kind"] = slot.bridge_kind;
  // Unlike DetectEntry, this writes the flash type as hex whether or not it was known.
  j["flash_type"] = HexByte(slot.flash_type);
  j["firmware"] = Latin1ToUtf8(firmware);
  j["health"] = health;
  j["mode"] = std::string(ModeName(record.mode_code()));
  // Capacity is given both as text and as a raw sector count, so scripts can compute with the
  // number.
  j["capacity"] = CapacityText(record.configured_capacity());
  j["capacity_sectors"] = record.configured_capacity();
  nlohmann::json disks = nlohmann::json::array();
  for (Disk d : kDisks) {
    nlohmann::json disk;
    // Every disk other than kHdd1 is named "HDD2".
    disk["name"] = d == Disk::kHdd1 ? "HDD1" : "HDD2";
    disk["state"] = DiskStateWord(record.disk_state(d));
    disk["port_code"] = record.port_code(d);
    disk["model"] = Latin1ToUtf8(WithoutPadding(DiskText(record.model(d), DiskTextKind::kModel)));
    disk["serial"] =
        Latin1ToUtf8(WithoutPadding(DiskText(record.serial(d), DiskTextKind::kSerial)));
    disk["capacity"] = CapacityText(record.capacity(d));
    disk["capacity_sectors"] = record.capacity(d);
    disk["link_speed"] = std::string(LinkSpeedText(record.link_speed(d)));
    // Each disk counts as rebuilding when its own RebuildingFlag bit is set in the activity flags.
    disk["rebuilding"] = (record.activity_flags() & RebuildingFlag(d)) != 0;
    disks.push_back(disk);
  }
  j["disks"] = disks;
  // Fan speed and temperature are filled only when the alarm byte's masked bits equal kReportsFan;
  // otherwise both are null, and StatusText then leaves out the fan line.
  const bool reports_fan =
      (record.alarm() & alarm_byte::kReportsFanMask) == alarm_byte::kReportsFan;
  j["fan_rpm"] = reports_fan ? nlohmann::json(record.fan_speed()) : nlohmann::json(nullptr);
  j["temperature"] = reports_fan ? nlohmann::json(record.temperature()) : nlohmann::json(nullptr);
  // Progress is given only while some bit of kRunningMask is set, so a stale progress value is not
  // shown as a running rebuild.
  const bool rebuilding = (record.activity_flags() & activity_flag::kRunningMask) != 0;
  j["rebuild_progress"] = rebuilding ? nlohmann::json(record.progress()) : nlohmann::json(nullptr);
  return j;
}

std::string StatusText(const nlohmann::json& e) {
  std::ostringstream s;
  // The first line reads as "slot 0 (drive 2): <mode>, <capacity> (N sectors), <health>, firmware
  // <text>".
  s << "slot " << e["slot"].get<int>() << " (drive " << e["drive"].get<int>()
    << "): " << e["mode"].get<std::string>() << ", " << e["capacity"].get<std::string>() << " ("
    << e["capacity_sectors"].get<uint64_t>() << " sectors), " << e["health"].get<std::string>()
    << ", firmware " << e["firmware"].get<std::string>() << "\n";
  if (!e["fan_rpm"].is_null()) {
    s << "  fan " << e["fan_rpm"].get<int>() << " RPM, temperature " << e["temperature"].get<int>()
      << "\n";
  }
  // Texts come padded with blanks; the terminal does not need them.
  auto trimmed = [](std::string t) { return t.erase(t.find_last_not_of(' ') + 1); };
  for (const auto& d : e["disks"]) {
    const std::string state = d["state"].get<std::string>();
    s << "  " << d["name"].get<std::string>() << ": "
      << (state == "too_small" ? "failed, capacity too small" : state)
      << " (port code " << HexByte(d["port_code"].get<unsigned>()) << ")";
    // Only what is known of the disk: a slot never filled has no model, serial or size.
    const std::string model = trimmed(d["model"].get<std::string>());
    const std::string serial = trimmed(d["serial"].get<std::string>());
    if (!model.empty()) s << ", " << model;
    if (!serial.empty()) s << ", serial " << serial;
    // A zero sector count means the size is not known, so no capacity text is shown.
    if (d["capacity_sectors"].get<uint64_t>() != 0) s << ", " << d["capacity"].get<std::string>();
    // An empty link speed text is skipped rather than printed as an empty field.
    if (!d["link_speed"].get<std::string>().empty())
      s << ", " << d["link_speed"].get<std::string>();
    if (d["rebuilding"].get<bool>()) s << ", rebuilding";
    s << "\n";
  }
  // This line appears only when StatusEntry found a rebuild running.
  if (!e["rebuild_progress"].is_null())
    s << "  rebuild: " << e["rebuild_progress"].get<int>() << "%\n";
  return s.str();
}

}  // namespace ririzuv::cli
