// A scenario for the virtual enclosure: what sits on physical drives 0..9, what happens to it
// over time, and which faults it shows. Loaded from JSON, or the built-in default.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "virtual_enclosure/enclosure_state.h"
#include "virtual_enclosure/fault.h"
#include "virtual_enclosure/nor_flash.h"

namespace ririzuv::virtual_enclosure {

inline constexpr unsigned kVirtualDriveCount = 10;

enum class DriveKind { kAbsent, kDisk, kEnclosure };

struct EnclosureSetup {
  EnclosureState state;
  uint32_t flash_size = kDefaultFlashSize;
  uint8_t flash_type = 0x12;
  std::vector<uint8_t> flash_image;  // empty: a plausible image built from the state
  uint32_t execution_delay_ms = 0;   // from a complete frame to the visible reply
  bool answering = true;             // false: the controller ignores every frame
};

struct DriveSetup {
  DriveKind kind = DriveKind::kAbsent;
  bool attached = true;
  uint32_t read_latency_us = 0;
  // INQUIRY identification.
  std::string vendor = "VIRTDISK";
  std::string product = "Virtual Disk";
  std::string revision = "1.00";
  EnclosureSetup enclosure;  // used when kind is kEnclosure
};

enum class EventKind {
  kDiskPulled,
  kDiskInserted,
  kDiskFailed,
  kRebuildStart,
  kRebuildComplete,
  kAttached,
  kDetached,
  kControllerStop,
  kControllerStart,
  kEnvironment,
  kSmartUpdate,
  kBadSectors,
};

// A change to one SMART attribute of a member disk; fields left empty keep their value. An id
// the disk does not report yet is added.
struct SmartChange {
  uint8_t id = 0;
  std::optional<uint16_t> flags;
  std::optional<uint8_t> value;
  std::optional<uint8_t> worst;
  std::optional<uint64_t> raw;
  std::optional<uint8_t> threshold;
};

struct ScenarioEvent {
  ScenarioTime at{0};
  EventKind kind = EventKind::kDiskPulled;
  unsigned drive = 0;
  uint8_t port = 0;
  std::optional<MemberDisk> disk;      // kDiskInserted: the new disk; the old identity when empty
  std::optional<uint8_t> state;        // kDiskInserted / kDiskFailed: port state code
  double rate = 1;                     // kRebuildStart: percent per second
  double progress = 0;                 // kRebuildStart: starting percent
  std::optional<uint8_t> temperature;  // kEnvironment
  std::optional<uint16_t> fan_rpm;     // kEnvironment
  std::vector<SmartChange> smart;      // kSmartUpdate
  std::vector<uint32_t> lbas;          // kBadSectors: newly found, in order
};

struct Scenario {
  std::string name;
  std::array<DriveSetup, kVirtualDriveCount> drives;
  std::vector<ScenarioEvent> events;
  std::vector<Fault> faults;
};

// A loaded scenario, or the reason it could not be loaded ("line N: ...").
struct ScenarioResult {
  Scenario scenario;
  std::string error;
  // Things that load but will not look as the author probably meant ("drive N: ...").
  std::vector<std::string> warnings;
  bool ok() const { return error.empty(); }
};

[[nodiscard]] ScenarioResult LoadScenario(std::string_view json_text);
// Larger scenario files are refused; the biggest sensible one is a few kilobytes.
inline constexpr size_t kMaxScenarioFileSize = 4 * 1024 * 1024;
// The error does not repeat the path: the caller names the file. Only regular files are read.
[[nodiscard]] ScenarioResult LoadScenarioFile(const std::string& path);

// Drive 0 a plain disk; drive 1 a mirroring enclosure (bridge kind 0) with two present disks of
// 1953525168 sectors (HDD1 with 4096-byte physical sectors); drive 2 a JBOD enclosure (bridge kind
// 1) with HDD1 of 976773168 sectors and HDD2 absent.
Scenario DefaultScenario();

// Building blocks of the default, also used by the JSON loader for omitted fields.
DriveSetup PlainDiskSetup();
DriveSetup EnclosureDriveSetup();

}  // namespace ririzuv::virtual_enclosure
