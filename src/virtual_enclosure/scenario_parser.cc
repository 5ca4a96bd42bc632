// The JSON form of a scenario. Every key is checked: an unknown key or a value out of range is
// reported with the line of its key and its JSON pointer, so a typo never passes silently.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>

#include "virtual_enclosure/json_line_index.h"
#include "virtual_enclosure/scenario.h"

namespace ririzuv::virtual_enclosure {
namespace {

using json = nlohmann::json;

// Every helper reports a problem by throwing this. LoadScenario catches it and maps the pointer to
// a line through JsonLineIndex; an empty pointer stands for the root object.
struct ScenarioError {
  std::string pointer;
  std::string message;
};

// 65536 units of 128 bytes come to 8388608 bytes, which is 0x800000.
constexpr uint32_t kMaxFlashSize = 0x800000;  // 16-bit unit numbers of 128 bytes

// Escaping the key makes the pointer match the ones JsonLineIndex builds: a key "a/b" becomes
// "a~1b", so LineOf can find it.
std::string Join(const std::string& pointer, std::string_view key) {
  return pointer + "/" + JsonLineIndex::Escape(key);
}

std::string Join(const std::string& pointer, size_t index) {
  return pointer + "/" + std::to_string(index);
}

// Parsing stops at the first problem; no caller continues after a Fail.
[[noreturn]] void Fail(const std::string& pointer, const std::string& message) {
  throw ScenarioError{pointer, message};
}

void CheckKeys(const json& object, const std::string& pointer,
               std::initializer_list<std::string_view> allowed) {
  // A non-object is refused before its items are walked, so later Find calls on it only ever see
  // objects.
  if (!object.is_object()) Fail(pointer, "expected an object");
  for (const auto& [key, value] : object.items()) {
    if (std::find(allowed.begin(), allowed.end(), key) == allowed.end()) {
      // The list of allowed names is only built once an unknown key has been found, and every
      // unknown key is reported at its own pointer.
      std::string names;
      for (std::string_view a : allowed) names += (names.empty() ? "" : ", ") + std::string(a);
      Fail(Join(pointer, key), "unknown key \"" + key + "\" (expected one of: " + names + ")");
    }
  }
}

const json* Find(const json& object, std::string_view key) {
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// A non-negative integer, written as a number or as a "0x..." string.
uint64_t Unsigned(const json& v, const std::string& pointer, uint64_t max) {
  uint64_t value = 0;
  // The library stores a non-negative integer as unsigned and a negative one as integer, so the
  // second branch only sees negatives. A float such as 1.0 or 1.5 falls through to "expected an
  // integer".
  if (v.is_number_unsigned()) {
    value = v.get<uint64_t>();
  } else if (v.is_number_integer()) {
    Fail(pointer, "must not be negative");
  } else if (v.is_string()) {
    const std::string s = v.get<std::string>();
    // Accepted form: "0x" or "0X" followed by 1 to 16 hex digits; sizes 3 to 18 allow exactly
    // that. Example: "0x1F" gives 31, while "0x", "1F" and "0x1G" are refused.
    if (s.size() < 3 || s.size() > 18 || (s.rfind("0x", 0) != 0 && s.rfind("0X", 0) != 0) ||
        s.find_first_not_of("0123456789abcdefABCDEF", 2) != std::string::npos) {
      Fail(pointer, "expected an integer or a hexadecimal text like \"0x1F\", not \"" + s + "\"");
    }
    // At most 16 hex digits always fit in a uint64_t, so the conversion cannot overflow.
    value = std::stoull(s.substr(2), nullptr, 16);
  } else {
    Fail(pointer, "expected an integer");
  }
  // The bound applies equally to numbers and hex text, so "0x100" against a max of 0xFF is refused
  // like 256.
  if (value > max) Fail(pointer, "must be at most " + std::to_string(max));
  return value;
}

double Number(const json& v, const std::string& pointer, double min, double max) {
  if (!v.is_number()) Fail(pointer, "expected a number");
  const double value = v.get<double>();
  // Besides the range, NaN and infinities are refused. std::to_string prints bounds with six
  // decimals, for example "between 0.000000 and 100.000000".
  if (!std::isfinite(value) || value < min || value > max) {
    Fail(pointer, "must lie between " + std::to_string(min) + " and " + std::to_string(max));
  }
  return value;
}

bool Bool(const json& v, const std::string& pointer) {
  if (!v.is_boolean()) Fail(pointer, "expected true or false");
  return v.get<bool>();
}

std::string Text(const json& v, const std::string& pointer, size_t max_length) {
  if (!v.is_string()) Fail(pointer, "expected a text");
  std::string s = v.get<std::string>();
  if (s.size() > max_length) {
    Fail(pointer, "is longer than " + std::to_string(max_length) + " characters");
  }
  return s;
}

ScenarioTime Seconds(const json& v, const std::string& pointer) {
  // Times are capped at 1e7 seconds; duration_cast truncates any fraction below ScenarioTime's
  // tick.
  const double s = Number(v, pointer, 0, 1e7);
  return std::chrono::duration_cast<ScenarioTime>(std::chrono::duration<double>(s));
}

// Whether a raw number may stand for a named value: yes for controller codes (a disk state or
// an array mode the product does not know is worth scripting), no for the scenario's own
// vocabulary (a drive kind, an event or fault type, a port order), where a number would name
// nothing and be ignored.
enum class RawCodes { kAllowed, kRefused };

// Strings are looked up by name unless they start with lowercase "0x", which goes to Unsigned
// instead. With kRefused, both numbers and "0x" strings are turned away. Examples for DiskState:
// "too_small" gives 9, 6 gives 6, and "0x09" gives 9. "0X09" is looked up as a name and fails as
// an unknown value.
uint8_t NamedCode(const json& v, const std::string& pointer,
                  std::initializer_list<std::pair<std::string_view, uint8_t>> names,
                  RawCodes raw = RawCodes::kAllowed) {
  std::string known;
  for (const auto& [name, code] : names) {
    known += (known.empty() ? "\"" : ", \"") + std::string(name) + "\"";
  }
  // This first check catches numbers; the one inside the next branch catches "0x" strings, which
  // are strings yet still raw codes.
  if (raw == RawCodes::kRefused && !v.is_string()) Fail(pointer, "expected one of: " + known);
  if (!v.is_string() || v.get<std::string>().rfind("0x", 0) == 0) {
    if (raw == RawCodes::kRefused) Fail(pointer, "expected one of: " + known);
    return static_cast<uint8_t>(Unsigned(v, pointer, 0xFF));
  }
  const std::string s = v.get<std::string>();
  for (const auto& [name, code] : names) {
    if (s == name) return code;
  }
  // Fail never returns, so the function needs no return after it.
  Fail(pointer, "unknown value \"" + s + "\" (expected one of: " + known +
                    (raw == RawCodes::kAllowed ? ", or a number)" : ")"));
}

uint8_t DiskState(const json& v, const std::string& pointer) {
  return NamedCode(v, pointer,
                   {{"present", port_state::kPresent},
                    {"rebuilding", port_state::kRebuilding},
                    {"inserted", port_state::kInserted},
                    {"too_small", port_state::kTooSmall},
                    {"dropped", port_state::kDropped},
                    {"failed", port_state::kDropped},  // the name older scenarios use
                    {"absent", port_state::kAbsent}});
}

// "port": 0/1, or "hdd": 1/2 under the enclosure's port order.
uint8_t PortOf(const json& object, const std::string& pointer, const EnclosureState& state) {
  // An "hdd" number is turned into a port through the state's port order. Callers must therefore
  // pass a state whose port order is already set: ParseEnclosure parses port_order before members
  // and rebuild.
  const json* port = Find(object, "port");
  const json* hdd = Find(object, "hdd");
  if (port && hdd) Fail(Join(pointer, "hdd"), "give either \"port\" or \"hdd\", not both");
  if (port) return static_cast<uint8_t>(Unsigned(*port, Join(pointer, "port"), 1));
  if (hdd) {
    const uint64_t n = Unsigned(*hdd, Join(pointer, "hdd"), 2);
    // Unsigned has no lower bound, so hdd 0 is refused here; port 0 is valid.
    if (n == 0) Fail(Join(pointer, "hdd"), "must be 1 or 2");
    return PortOfHdd(state, static_cast<int>(n));
  }
  Fail(pointer, "needs \"port\" (0 or 1) or \"hdd\" (1 or 2)");
}

std::vector<SmartChange> ParseSmartChanges(const json& list, const std::string& pointer) {
  // The list size is checked up front; ParseSmart checks again as the disk's own table grows.
  if (!list.is_array()) Fail(pointer, "expected an array of attributes");
  if (list.size() > kMaxSmartAttributes) Fail(pointer, "a SMART table holds at most 30 attributes");
  std::vector<SmartChange> changes;
  for (size_t i = 0; i < list.size(); ++i) {
    const std::string p = Join(pointer, i);
    const json& a = list[i];
    CheckKeys(a, p, {"id", "flags", "value", "worst", "raw", "threshold"});
    const json* id = Find(a, "id");
    if (!id) Fail(p, "needs \"id\"");
    SmartChange c;
    c.id = static_cast<uint8_t>(Unsigned(*id, Join(p, "id"), 0xFF));
    // Id 0 would read as an empty entry in the SMART blocks, so it is refused.
    if (c.id == 0) Fail(Join(p, "id"), "0 marks an empty entry; attribute ids start at 1");
    if (const json* v = Find(a, "flags")) c.flags = Unsigned(*v, Join(p, "flags"), 0xFFFF);
    if (const json* v = Find(a, "value")) c.value = Unsigned(*v, Join(p, "value"), 0xFF);
    if (const json* v = Find(a, "worst")) c.worst = Unsigned(*v, Join(p, "worst"), 0xFF);
    // Raw is limited to 48 bits, the six bytes an entry stores.
    if (const json* v = Find(a, "raw")) c.raw = Unsigned(*v, Join(p, "raw"), 0xFFFFFFFFFFFF);
    if (const json* v = Find(a, "threshold")) {
      c.threshold = Unsigned(*v, Join(p, "threshold"), 0xFF);
    }
    changes.push_back(c);
  }
  return changes;
}

// Changes apply in list order to the disk's current table. An id already present is edited in
// place, and a repeated id in the list edits the same entry twice, the later value winning. A new
// id is appended with SmartAttribute's defaults, then given the listed fields. Example: over the
// sixteen defaults, fourteen new ids fill the table to 30, and a fifteenth fails at its own index.
void ParseSmart(const json& list, const std::string& pointer, MemberDisk& disk) {
  const std::vector<SmartChange> changes = ParseSmartChanges(list, pointer);
  for (size_t i = 0; i < changes.size(); ++i) {
    const SmartChange& c = changes[i];
    auto it = std::find_if(disk.smart.begin(), disk.smart.end(),
                           [&](const SmartAttribute& s) { return s.id == c.id; });
    if (it == disk.smart.end()) {
      if (disk.smart.size() == kMaxSmartAttributes) {
        Fail(Join(pointer, i), "a SMART table holds at most 30 attributes");
      }
      // Only the id is set; flags 0x000F, value and worst 100, raw 0 and threshold 0 come from the
      // struct's defaults.
      disk.smart.push_back(SmartAttribute{c.id});
      // The iterator is taken afresh after push_back, which may reallocate.
      it = disk.smart.end() - 1;
    }
    if (c.flags) it->flags = *c.flags;
    if (c.value) it->value = *c.value;
    if (c.worst) it->worst = *c.worst;
    if (c.raw) it->raw = *c.raw;
    if (c.threshold) it->threshold = *c.threshold;
  }
}

// The identity fields of a member disk, over `disk`.
void ParseDiskFields(const json& m, const std::string& p, MemberDisk& disk) {
  // Only keys that are present override the disk, so callers pass in the disk to start from.
  // Neither ParseDiskFields nor CheckKeys limits which keys apply; callers run CheckKeys first.
  if (const json* v = Find(m, "state")) disk.state = DiskState(*v, Join(p, "state"));
  if (const json* v = Find(m, "model")) disk.model = Text(*v, Join(p, "model"), 40);
  if (const json* v = Find(m, "serial")) disk.serial = Text(*v, Join(p, "serial"), 20);
  if (const json* v = Find(m, "firmware")) disk.firmware = Text(*v, Join(p, "firmware"), 8);
  if (const json* v = Find(m, "capacity")) {
    disk.capacity = Unsigned(*v, Join(p, "capacity"), 0xFFFFFFFFFFFF);
  }
  if (const json* v = Find(m, "sector_4k")) disk.sector_4k = Bool(*v, Join(p, "sector_4k"));
  if (const json* v = Find(m, "smart")) ParseSmart(*v, Join(p, "smart"), disk);
  if (const json* v = Find(m, "identify_fails")) {
    disk.identify_fails = Bool(*v, Join(p, "identify_fails"));
  }
}

// The boolean form only switches hybrid on or off and leaves every other field as it was. The
// object form always switches it on. Fields that are not given keep the values HybridState already
// held.
void ParseHybrid(const json& h, const std::string& p, HybridState& hybrid) {
  if (h.is_boolean()) {
    hybrid.hybrid = h.get<bool>();
    return;
  }
  CheckKeys(h, p,
            {"temperature", "fan_rpm", "unit_hours", "period_values", "period", "next_backup_s",
             "backup_rate", "ignores_schedule"});
  hybrid.hybrid = true;
  if (const json* v = Find(h, "temperature")) {
    hybrid.temperature = Unsigned(*v, Join(p, "temperature"), 0xFF);
  }
  if (const json* v = Find(h, "fan_rpm")) hybrid.fan_rpm = Unsigned(*v, Join(p, "fan_rpm"), 0xFFFF);
  if (const json* v = Find(h, "unit_hours")) {
    hybrid.unit_hours = Unsigned(*v, Join(p, "unit_hours"), 31);
  }
  if (const json* v = Find(h, "period_values")) {
    const std::string vp = Join(p, "period_values");
    if (!v->is_array() || v->size() != 3) Fail(vp, "expected an array of three period values");
    for (size_t i = 0; i < 3; ++i) {
      hybrid.period_values[i] = Unsigned((*v)[i], Join(vp, i), 0xFF);
    }
  }
  if (const json* v = Find(h, "period")) hybrid.period = Unsigned(*v, Join(p, "period"), 0xFF);
  // This must run after period and unit_hours are read so it uses the given values; next_backup_s,
  // read next, overrides it. Example: period 7 with unit_hours 24 puts the backup 168 hours after
  // the start.
  const auto period_length = std::chrono::hours(uint64_t{hybrid.period} * hybrid.unit_hours);
  hybrid.backup_due = period_length;
  if (const json* v = Find(h, "next_backup_s")) {
    hybrid.backup_due = Seconds(*v, Join(p, "next_backup_s"));
  }
  if (const json* v = Find(h, "backup_rate")) {
    hybrid.backup_rate = Number(*v, Join(p, "backup_rate"), 0.01, 100);
  }
  if (const json* v = Find(h, "ignores_schedule")) {
    hybrid.ignores_schedule = Bool(*v, Join(p, "ignores_schedule"));
  }
}

// The steps run in a fixed order that later steps rely on. The revision comes first, then
// version_code and product_code overwrite parts of it. The port order comes before members and
// rebuild, because "hdd" numbers depend on it. Members come before rebuild, which checks the
// rebuilt port's disk. The computed capacity comes after both and can be replaced by
// configured_capacity.
void ParseEnclosure(const json& d, const std::string& p, unsigned k, DriveSetup& drive) {
  EnclosureSetup& e = drive.enclosure;
  EnclosureState& s = e.state;
  // Only bridge kinds 0 and 1 are accepted.
  if (const json* v = Find(d, "bridge_kind"))
    s.bridge_kind = Unsigned(*v, Join(p, "bridge_kind"), 1);
  if (const json* v = Find(d, "firmware_revision")) {
    const std::string vp = Join(p, "firmware_revision");
    if (v->is_string()) {
      const std::string text = Text(*v, vp, 8);
      s.firmware_revision = FirmwareRevisionFromText(text);
    } else if (v->is_array() && v->size() == 8) {
      for (size_t i = 0; i < 8; ++i) s.firmware_revision[i] = Unsigned((*v)[i], Join(vp, i), 0xFF);
    } else {
      Fail(vp, "expected a text of 8 characters or an array of the 8 raw reply bytes");
    }
  }
  // The codes the firmware checks compare, over the revision bytes that carry them.
  if (const json* v = Find(d, "version_code")) {
    const auto code = static_cast<uint32_t>(Unsigned(*v, Join(p, "version_code"), 0xFFFFFFFF));
    // Big-endian over revision bytes 0-3: version_code 0x00123456 sets them to 00 12 34 56.
    for (size_t i = 0; i < 4; ++i)
      s.firmware_revision[i] = static_cast<uint8_t>(code >> (24 - 8 * i));
  }
  if (const json* v = Find(d, "product_code")) {
    const auto code = static_cast<uint16_t>(Unsigned(*v, Join(p, "product_code"), 0xFFFF));
    // Product code 0x1234 sets revision byte 4 to 0x12 and byte 5 to 0x34.
    s.firmware_revision[4] = static_cast<uint8_t>(code >> 8);
    s.firmware_revision[5] = static_cast<uint8_t>(code);
  }
  if (const json* v = Find(d, "port_order")) {
    s.ports_swapped = NamedCode(*v, Join(p, "port_order"), {{"normal", 0}, {"swapped", 1}},
                                RawCodes::kRefused) != 0;
  }
  if (const json* v = Find(d, "not_enclosure"))
    s.not_enclosure = Bool(*v, Join(p, "not_enclosure"));
  if (const json* v = Find(d, "product_name"))
    s.product_name = Text(*v, Join(p, "product_name"), 40);
  if (const json* v = Find(d, "array_mode")) {
    s.array_mode = NamedCode(*v, Join(p, "array_mode"),
                             {{"jbod", array_mode::kJbod},
                              {"striping", array_mode::kStriping},
                              {"mirroring", array_mode::kMirroring},
                              {"bypass", array_mode::kBypass}});
  }
  if (const json* v = Find(d, "hybrid")) ParseHybrid(*v, Join(p, "hybrid"), s.hybrid);

  if (const json* v = Find(d, "members")) {
    const std::string mp = Join(p, "members");
    // Two members at most, one per port.
    if (!v->is_array() || v->size() > 2) Fail(mp, "expected an array of at most two member disks");
    std::array<bool, 2> seen{};
    for (size_t i = 0; i < v->size(); ++i) {
      const std::string ip = Join(mp, i);
      CheckKeys((*v)[i], ip,
                {"port", "hdd", "state", "model", "serial", "firmware", "capacity", "sector_4k",
                 "smart", "identify_fails"});
      const uint8_t port = PortOf((*v)[i], ip, s);
      // This also catches two entries that name the same port in different ways, such as "port": 0
      // next to the hdd number mapped to port 0.
      if (seen[port]) Fail(ip, "port " + std::to_string(port) + " is described twice");
      seen[port] = true;
      // Each listed member starts as a present default disk whose serial names the drive and port:
      // drive 3, port 1 gives "VDSN3P1". Ports not listed keep what EnclosureDriveSetup gave them.
      MemberDisk disk =
          PresentDisk("VD-2000 Virtual Disk",
                      "VDSN" + std::to_string(k) + "P" + std::to_string(port), 1953525168);
      ParseDiskFields((*v)[i], ip, disk);
      s.ports[port] = disk;
    }
  }
  if (const json* v = Find(d, "rebuild")) {
    const std::string rp = Join(p, "rebuild");
    CheckKeys(*v, rp, {"port", "hdd", "progress", "rate"});
    s.rebuild.active = true;
    s.rebuild.port = PortOf(*v, rp, s);
    if (const json* x = Find(*v, "progress"))
      s.rebuild.progress = Number(*x, Join(rp, "progress"), 0, 100);
    if (const json* x = Find(*v, "rate")) s.rebuild.rate = Number(*x, Join(rp, "rate"), 0, 100);
    // The rebuilt port needs a disk in an answering state (present, rebuilding, inserted or
    // too_small). Its state is then forced to rebuilding, whatever state the member entry gave.
    if (!s.ports[s.rebuild.port].Answers()) Fail(rp, "the rebuilt port has no disk");
    s.ports[s.rebuild.port].state = port_state::kRebuilding;
  }
  // The capacity is computed after members and rebuild are applied, then replaced if
  // configured_capacity is given.
  s.configured_capacity = ArrayCapacity(s);
  if (const json* v = Find(d, "configured_capacity")) {
    s.configured_capacity = Unsigned(*v, Join(p, "configured_capacity"), 0xFFFFFFFFFFFF);
  }
  if (const json* v = Find(d, "flash_size")) {
    const std::string fp = Join(p, "flash_size");
    e.flash_size = Unsigned(*v, fp, kMaxFlashSize);
    // The flash size must be a whole number of 4096-byte erase blocks and at most 8 MiB, for
    // example 524288.
    if (e.flash_size == 0 || e.flash_size % kFlashEraseBlock != 0) {
      Fail(fp, "must be a non-zero multiple of 4096");
    }
  }
  if (const json* v = Find(d, "flash_type"))
    e.flash_type = Unsigned(*v, Join(p, "flash_type"), 0xFF);
  if (const json* v = Find(d, "execution_delay_ms")) {
    e.execution_delay_ms = Unsigned(*v, Join(p, "execution_delay_ms"), 60000);
  }
  if (const json* v = Find(d, "answering")) e.answering = Bool(*v, Join(p, "answering"));
}

void ParseDrive(const json& d, const std::string& p, Scenario& scenario,
                std::array<bool, kVirtualDriveCount>& seen) {
  // The first seven keys suit every kind; the rest are only accepted for enclosures, which the
  // loop below enforces with a clearer message.
  CheckKeys(d, p,
            {"drive",
             "kind",
             "attached",
             "read_latency_us",
             "vendor",
             "product",
             "revision",
             "bridge_kind",
             "firmware_revision",
             "version_code",
             "product_code",
             "port_order",
             "not_enclosure",
             "product_name",
             "array_mode",
             "hybrid",
             "members",
             "rebuild",
             "configured_capacity",
             "flash_size",
             "flash_type",
             "execution_delay_ms",
             "answering"});
  const json* number = Find(d, "drive");
  if (!number) Fail(p, "needs \"drive\" (0 to 9)");
  // The seen array is shared by all entries of /drives, so a drive number can be described only
  // once.
  const auto k = static_cast<unsigned>(Unsigned(*number, Join(p, "drive"), kVirtualDriveCount - 1));
  if (seen[k]) Fail(Join(p, "drive"), "drive " + std::to_string(k) + " is described twice");
  seen[k] = true;
  const json* kind = Find(d, "kind");
  if (!kind) Fail(p, "needs \"kind\" (\"absent\", \"disk\" or \"enclosure\")");
  const uint8_t kind_code = NamedCode(
      *kind, Join(p, "kind"), {{"absent", 0}, {"disk", 1}, {"enclosure", 2}}, RawCodes::kRefused);
  DriveSetup& drive = scenario.drives[k];
  // The drive is reset to its kind's defaults, so only the keys given here shape it. Drives
  // missing from the list stay default DriveSetup, which is absent.
  drive = kind_code == 2 ? EnclosureDriveSetup() : kind_code == 1 ? PlainDiskSetup() : DriveSetup{};
  if (kind_code != 2) {
    for (const auto& [key, value] : d.items()) {
      if (key != "drive" && key != "kind" && key != "attached" && key != "read_latency_us" &&
          key != "vendor" && key != "product" && key != "revision") {
        Fail(Join(p, key), "\"" + key + "\" belongs to an enclosure, not to this kind of drive");
      }
    }
  }
  if (const json* v = Find(d, "attached")) drive.attached = Bool(*v, Join(p, "attached"));
  if (const json* v = Find(d, "read_latency_us")) {
    drive.read_latency_us = Unsigned(*v, Join(p, "read_latency_us"), 10'000'000);
  }
  if (const json* v = Find(d, "vendor")) drive.vendor = Text(*v, Join(p, "vendor"), 8);
  if (const json* v = Find(d, "product")) drive.product = Text(*v, Join(p, "product"), 16);
  if (const json* v = Find(d, "revision")) drive.revision = Text(*v, Join(p, "revision"), 4);
  // Enclosure fields are read after the generic ones, and only for enclosures.
  if (kind_code == 2) ParseEnclosure(d, p, k, drive);
}

void ParseEvent(const json& e, const std::string& p, Scenario& scenario) {
  if (!e.is_object()) Fail(p, "expected an object");
  const json* type = Find(e, "type");
  if (!type) Fail(p, "needs \"type\"");
  // The codes 0 to 11 follow EventKind's declaration order, which the cast on the next lines
  // depends on.
  const uint8_t code = NamedCode(*type, Join(p, "type"),
                                 {{"disk_pulled", 0},
                                  {"disk_inserted", 1},
                                  {"disk_failed", 2},
                                  {"rebuild_start", 3},
                                  {"rebuild_complete", 4},
                                  {"enclosure_attached", 5},
                                  {"enclosure_detached", 6},
                                  {"controller_stop", 7},
                                  {"controller_start", 8},
                                  {"environment", 9},
                                  {"smart_update", 10},
                                  {"bad_sectors", 11}},
                                 RawCodes::kRefused);
  ScenarioEvent event;
  event.kind = static_cast<EventKind>(code);
  // The allowed keys depend on the type, so the type is read first. Types without their own case
  // accept only at, type and drive.
  switch (event.kind) {
    case EventKind::kDiskPulled:
      CheckKeys(e, p, {"at", "type", "drive", "port", "hdd"});
      break;
    case EventKind::kDiskInserted:
      CheckKeys(e, p,
                {"at", "type", "drive", "port", "hdd", "state", "model", "serial", "firmware",
                 "capacity", "sector_4k", "smart", "identify_fails"});
      break;
    case EventKind::kDiskFailed:
      CheckKeys(e, p, {"at", "type", "drive", "port", "hdd", "state"});
      break;
    case EventKind::kRebuildStart:
      CheckKeys(e, p, {"at", "type", "drive", "port", "hdd", "rate", "progress"});
      break;
    case EventKind::kEnvironment:
      CheckKeys(e, p, {"at", "type", "drive", "temperature", "fan_rpm"});
      break;
    case EventKind::kSmartUpdate:
      CheckKeys(e, p, {"at", "type", "drive", "port", "hdd", "smart"});
      break;
    case EventKind::kBadSectors:
      CheckKeys(e, p, {"at", "type", "drive", "port", "hdd", "lbas"});
      break;
    default:
      CheckKeys(e, p, {"at", "type", "drive"});
      break;
  }
  const json* at = Find(e, "at");
  if (!at) Fail(p, "needs \"at\" (seconds since start)");
  event.at = Seconds(*at, Join(p, "at"));
  const json* drive = Find(e, "drive");
  if (!drive) Fail(p, "needs \"drive\"");
  event.drive = static_cast<unsigned>(Unsigned(*drive, Join(p, "drive"), kVirtualDriveCount - 1));
  // ParseScenario reads all drives before any event, so the target's kind is final here.
  const DriveSetup& target = scenario.drives[event.drive];
  // Only attach and detach events may target a plain disk. Events on an absent drive are refused
  // by the check below, which is the only one that can catch attach and detach.
  const bool needs_enclosure =
      event.kind != EventKind::kAttached && event.kind != EventKind::kDetached;
  if (needs_enclosure && target.kind != DriveKind::kEnclosure) {
    Fail(Join(p, "drive"), "drive " + std::to_string(event.drive) + " is not an enclosure");
  }
  if (target.kind == DriveKind::kAbsent) {
    Fail(Join(p, "drive"), "drive " + std::to_string(event.drive) + " is absent");
  }
  // This is the drive's starting state, not the state at the event's time. Hdd numbers and the
  // inserted disk's defaults therefore come from the initial setup, even if an earlier event
  // changed that port.
  const EnclosureState& state = target.enclosure.state;
  switch (event.kind) {
    case EventKind::kDiskPulled:
      event.port = PortOf(e, p, state);
      break;
    case EventKind::kDiskInserted:
      event.port = PortOf(e, p, state);
      // A new disk is built only when some identity key is given; otherwise event.disk stays
      // empty. The port's starting disk is copied and marked inserted, and it gets the default
      // SMART table when it had none, as an absent port does. The listed fields are then applied,
      // and ParseDiskFields also reads "state" into the disk.
      if (Find(e, "model") || Find(e, "serial") || Find(e, "capacity") || Find(e, "smart") ||
          Find(e, "firmware") || Find(e, "sector_4k") || Find(e, "identify_fails")) {
        MemberDisk disk = state.ports[event.port];
        disk.state = port_state::kInserted;
        if (disk.smart.empty()) disk.smart = DefaultSmartAttributes();
        ParseDiskFields(e, p, disk);
        event.disk = disk;
      }
      if (const json* v = Find(e, "state")) event.state = DiskState(*v, Join(p, "state"));
      break;
    case EventKind::kDiskFailed:
      event.port = PortOf(e, p, state);
      if (const json* v = Find(e, "state")) event.state = DiskState(*v, Join(p, "state"));
      break;
    case EventKind::kRebuildStart:
      event.port = PortOf(e, p, state);
      if (const json* v = Find(e, "rate")) event.rate = Number(*v, Join(p, "rate"), 0, 100);
      if (const json* v = Find(e, "progress")) {
        event.progress = Number(*v, Join(p, "progress"), 0, 100);
      }
      break;
    case EventKind::kEnvironment:
      if (const json* v = Find(e, "temperature")) {
        event.temperature = Unsigned(*v, Join(p, "temperature"), 0xFF);
      }
      if (const json* v = Find(e, "fan_rpm"))
        event.fan_rpm = Unsigned(*v, Join(p, "fan_rpm"), 0xFFFF);
      break;
    case EventKind::kSmartUpdate: {
      event.port = PortOf(e, p, state);
      const json* v = Find(e, "smart");
      // A smart_update must list at least the key, though an empty list passes ParseSmartChanges.
      if (!v) Fail(p, "needs \"smart\" (the attributes that change)");
      event.smart = ParseSmartChanges(*v, Join(p, "smart"));
      break;
    }
    case EventKind::kBadSectors: {
      event.port = PortOf(e, p, state);
      const json* lbas = Find(e, "lbas");
      const std::string lp = Join(p, "lbas");
      // A missing, non-array or empty "lbas" is reported at /lbas. When that key is absent, LineOf
      // falls back to the event's own line.
      if (!lbas || !lbas->is_array() || lbas->empty()) Fail(lp, "expected a list of LBAs");
      for (size_t i = 0; i < lbas->size(); ++i) {
        // Each LBA must fit in 32 bits, the size of a report ring entry.
        event.lbas.push_back(static_cast<uint32_t>(Unsigned((*lbas)[i], Join(lp, i), 0xFFFFFFFF)));
      }
      break;
    }
    default:
      break;
  }
  scenario.events.push_back(event);
}

void ParseFault(const json& f, const std::string& p, Scenario& scenario) {
  if (!f.is_object()) Fail(p, "expected an object");
  const json* type = Find(f, "type");
  if (!type) Fail(p, "needs \"type\"");
  Fault fault;
  fault.kind = static_cast<FaultKind>(NamedCode(*type, Join(p, "type"),
                                                {{"read_error", 0},
                                                 {"latency", 1},
                                                 {"withhold_reply", 2},
                                                 {"wrong_status", 3},
                                                 {"corrupt_signature", 4},
                                                 {"ata_error", 5},
                                                 {"flash_error", 6},
                                                 {"stuck_bit", 7},
                                                 {"controller_lost", 8}},
                                                RawCodes::kRefused));
  // The allowed keys depend on the fault type, so the type is read first and checked against its
  // own key list.
  switch (fault.kind) {
    case FaultKind::kReadError:
      CheckKeys(f, p, {"type", "drive", "lba", "from", "until", "times"});
      break;
    case FaultKind::kLatency:
      CheckKeys(f, p, {"type", "drive", "lba", "from", "until", "times", "latency_us"});
      break;
    case FaultKind::kWrongStatus:
      CheckKeys(f, p, {"type", "drive", "command", "from", "until", "times", "status"});
      break;
    case FaultKind::kAtaError:
      CheckKeys(f, p, {"type", "drive", "ata", "port", "hdd", "chunk", "from", "until", "times"});
      break;
    case FaultKind::kFlashError:
      CheckKeys(f, p, {"type", "drive", "command", "address", "from", "until", "times", "status"});
      break;
    case FaultKind::kStuckBit:
      CheckKeys(f, p, {"type", "drive", "address", "mask"});
      break;
    case FaultKind::kControllerLost:
      CheckKeys(f, p, {"type", "drive", "command", "address", "from", "until"});
      break;
    default:
      CheckKeys(f, p, {"type", "drive", "command", "from", "until", "times"});
      break;
  }
  const bool flash_fault = fault.kind == FaultKind::kFlashError ||
                           fault.kind == FaultKind::kStuckBit ||
                           fault.kind == FaultKind::kControllerLost;
  const json* drive = Find(f, "drive");
  if (!drive) Fail(p, "needs \"drive\"");
  fault.drive = static_cast<unsigned>(Unsigned(*drive, Join(p, "drive"), kVirtualDriveCount - 1));
  // Faults that act on controller replies or flash need an enclosure; read_error and latency
  // faults are not limited here.
  const bool reply_fault = flash_fault || fault.kind == FaultKind::kWithholdReply ||
                           fault.kind == FaultKind::kWrongStatus ||
                           fault.kind == FaultKind::kCorruptSignature ||
                           fault.kind == FaultKind::kAtaError;
  if (reply_fault && scenario.drives[fault.drive].kind != DriveKind::kEnclosure) {
    Fail(Join(p, "drive"), "drive " + std::to_string(fault.drive) + " is not an enclosure");
  }
  if (const json* v = Find(f, "lba")) fault.lba = Unsigned(*v, Join(p, "lba"), 0xFFFFFFFF);
  if (const json* v = Find(f, "command")) {
    // Flash faults take the command by name ("read" 0x20, "erase" 0x23, "program" 0x25) or as a
    // raw code; every other fault takes a raw byte.
    fault.command = flash_fault ? NamedCode(*v, Join(p, "command"),
                                            {{"read", 0x20}, {"erase", 0x23}, {"program", 0x25}})
                                : static_cast<uint8_t>(Unsigned(*v, Join(p, "command"), 0xFF));
  }
  if (const json* v = Find(f, "address")) {
    // The address must fall below the largest flash size a scenario may set.
    fault.address = Unsigned(*v, Join(p, "address"), kMaxFlashSize - 1);
  }
  if (fault.kind == FaultKind::kStuckBit) {
    if (!fault.address) Fail(p, "needs \"address\" (the flash byte whose bit sticks)");
    if (const json* v = Find(f, "mask")) fault.mask = Unsigned(*v, Join(p, "mask"), 0xFF);
    if (fault.mask == 0) Fail(Join(p, "mask"), "must name at least one bit");
  }
  // Without a status a refused flash command answers like a failing part.
  if (fault.kind == FaultKind::kFlashError) fault.status = 0xE0;
  if (const json* v = Find(f, "from")) fault.from = Seconds(*v, Join(p, "from"));
  if (const json* v = Find(f, "until")) {
    fault.until = Seconds(*v, Join(p, "until"));
    // "from" is read first, so the comparison uses the given start or the default one; an equal
    // time is refused.
    if (*fault.until <= fault.from) Fail(Join(p, "until"), "must be later than \"from\"");
  }
  if (const json* v = Find(f, "times")) fault.times = Unsigned(*v, Join(p, "times"), 0xFFFFFFFF);
  if (const json* v = Find(f, "status")) fault.status = Unsigned(*v, Join(p, "status"), 0xFF);
  if (fault.kind == FaultKind::kAtaError) {
    if (const json* v = Find(f, "ata")) {
      fault.ata = NamedCode(*v, Join(p, "ata"),
                            {{"identify", 0xEC}, {"smart_data", 0xD0}, {"smart_thresholds", 0xD1}});
    }
    // The port is read only when one is named, so a fault without one keeps Fault's default port.
    if (Find(f, "port") || Find(f, "hdd")) {
      fault.port = PortOf(f, p, scenario.drives[fault.drive].enclosure.state);
    }
    // A chunk is between 0 and 4.
    if (const json* v = Find(f, "chunk")) fault.chunk = Unsigned(*v, Join(p, "chunk"), 4);
  }
  if (fault.kind == FaultKind::kLatency) {
    const json* v = Find(f, "latency_us");
    if (!v) Fail(p, "needs \"latency_us\"");
    fault.latency_us = Unsigned(*v, Join(p, "latency_us"), 10'000'000);
  }
  scenario.faults.push_back(fault);
}

Scenario ParseScenario(const json& root) {
  // The root pointer is the empty string, which LoadScenario shows as "(top level)".
  CheckKeys(root, "", {"name", "description", "drives", "events", "faults"});
  Scenario scenario;
  if (const json* v = Find(root, "name")) scenario.name = Text(*v, "/name", 200);
  // The description is checked for type and length, then dropped.
  if (const json* v = Find(root, "description")) (void)Text(*v, "/description", 100000);
  // The seen flags are shared across the whole /drives array; events and faults are parsed after
  // all drives, since both look up drive kinds.
  std::array<bool, kVirtualDriveCount> seen{};
  if (const json* v = Find(root, "drives")) {
    if (!v->is_array()) Fail("/drives", "expected an array of drives");
    for (size_t i = 0; i < v->size(); ++i) ParseDrive((*v)[i], Join("/drives", i), scenario, seen);
  }
  if (const json* v = Find(root, "events")) {
    if (!v->is_array()) Fail("/events", "expected an array of events");
    for (size_t i = 0; i < v->size(); ++i) ParseEvent((*v)[i], Join("/events", i), scenario);
  }
  if (const json* v = Find(root, "faults")) {
    if (!v->is_array()) Fail("/faults", "expected an array of faults");
    for (size_t i = 0; i < v->size(); ++i) ParseFault((*v)[i], Join("/faults", i), scenario);
  }
  return scenario;
}

// The library's tree builder, with its errors kept instead of thrown: a number too large for a
// double arrives as an out-of-range error, not as a parse error, and must not escape either.
class SyntaxCheck : public nlohmann::detail::json_sax_dom_parser<json> {
 public:
  // The false turns off the library's exceptions, so parse errors arrive in parse_error instead of
  // being thrown.
  explicit SyntaxCheck(json& root) : json_sax_dom_parser(root, false) {}

  // Being a template, this takes every exception type the library hands over, including the
  // out-of-range error for an oversized number. Returning false stops the parse.
  template <class Exception>
  bool parse_error(size_t position, const std::string& /*token*/, const Exception& error) {
    failed = true;
    // LoadScenario steps back one from this position before turning it into a line.
    offset = position;
    message = error.what();
    return false;
  }

  bool failed = false;
  size_t offset = 0;
  std::string message;
};

}  // namespace

// The port order travels in bit 0x10 of the identification byte that also holds the firmware
// revision's third character: a revision whose character disagrees reads differently than written.
std::vector<std::string> ScenarioWarnings(const Scenario& scenario) {
  std::vector<std::string> warnings;
  for (unsigned k = 0; k < scenario.drives.size(); ++k) {
    const DriveSetup& d = scenario.drives[k];
    if (d.kind != DriveKind::kEnclosure) continue;
    const EnclosureState& s = d.enclosure.state;
    constexpr size_t kSharedByte = 3;  // identification byte 49, revision character 3
    const uint8_t written = s.firmware_revision[kSharedByte];
    const uint8_t sent = s.ports_swapped ? static_cast<uint8_t>(written & ~0x10)
                                         : static_cast<uint8_t>(written | 0x10);
    if (sent == written) continue;
    auto text = [&](uint8_t third) {
      std::string t;
      for (size_t i = 0; i < 8; ++i) {
        const uint8_t b = (i ^ 1) == kSharedByte ? third : s.firmware_revision[i ^ 1];
        t += static_cast<char>(b);
      }
      return t;
    };
    warnings.push_back("drive " + std::to_string(k) + ": port order \"" +
                       (s.ports_swapped ? "swapped" : "normal") +
                       "\" shares a bit with the firmware revision's third character: \"" +
                       text(written) + "\" will read \"" + text(sent) + "\"");
  }
  return warnings;
}

// The text goes through three stages. A SAX parse builds the tree and keeps any error. A
// JsonLineIndex then looks for duplicate keys, which the tree has already merged. Finally
// ParseScenario runs, and its errors are mapped to lines. The index is only built once the syntax
// is known to be good. On error, result.scenario stays a default Scenario, and warnings are only
// produced for a scenario that parsed.
ScenarioResult LoadScenario(std::string_view json_text) {
  ScenarioResult result;
  json root;
  SyntaxCheck check(root);
  try {
    json::sax_parse(json_text.begin(), json_text.end(), &check);
  } catch (const json::exception& e) {
    // The library reports through the handler; this is for whatever it throws all the same.
    result.error = "line 1: not valid JSON: " + std::string(e.what());
    return result;
  }
  if (check.failed) {
    const size_t offset = check.offset == 0 ? 0 : check.offset - 1;
    result.error = "line " + std::to_string(JsonLineIndex::LineAtOffset(json_text, offset)) +
                   ": not valid JSON: " + check.message;
    return result;
  }
  const JsonLineIndex index(json_text);
  if (!index.duplicate_pointer().empty()) {
    const std::string& pointer = index.duplicate_pointer();
    // The key is taken after the pointer's last '/' and is still in escaped form, so a key "a/b"
    // shows as "a~1b".
    result.error = "line " + std::to_string(index.duplicate_line()) + ": " + pointer +
                   ": the key \"" + pointer.substr(pointer.rfind('/') + 1) +
                   "\" is given twice in one object";
    return result;
  }
  try {
    result.scenario = ParseScenario(root);
    result.warnings = ScenarioWarnings(result.scenario);
  } catch (const ScenarioError& e) {
    const std::string where = e.pointer.empty() ? "(top level)" : e.pointer;
    // LineOf falls back to the nearest indexed ancestor, so an error about a missing key names the
    // line of the object that lacks it.
    result.error =
        "line " + std::to_string(index.LineOf(e.pointer)) + ": " + where + ": " + e.message;
  } catch (const json::exception& e) {
    result.error = std::string("line 1: scenario not understood: ") + e.what();
  }
  return result;
}

}  // namespace ririzuv::virtual_enclosure
