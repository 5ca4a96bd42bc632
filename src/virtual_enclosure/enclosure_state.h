// Everything an emulated enclosure knows about itself, as a plain copyable value: identity,
// array and member disks, rebuild, fan, temperature and backup schedule.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "virtual_enclosure/member_disk.h"

namespace ririzuv::virtual_enclosure {

// Time since the virtual enclosure was created, on its Clock.
using ScenarioTime = std::chrono::nanoseconds;

// Raw array mode byte of the member reply.
namespace array_mode {
inline constexpr uint8_t kJbod = 0;
inline constexpr uint8_t kStriping = 1;
inline constexpr uint8_t kMirroring = 2;
inline constexpr uint8_t kBypass = 3;
}  // namespace array_mode

struct RebuildState {
  bool active = false;
  uint8_t port = 1;     // the disk being written
  double progress = 0;  // percent at `since`
  double rate = 1;      // percent per second
  ScenarioTime since{0};

  double ProgressAt(ScenarioTime now) const;
};

struct HybridState {
  bool hybrid = false;
  uint8_t temperature = 38;  // degrees
  uint16_t fan_rpm = 2400;
  uint8_t unit_hours = 24;  // low five bits are sent
  std::array<uint8_t, 3> period_values = {1, 7, 30};
  uint8_t period = 0;             // stored backup period value, 0 = off
  ScenarioTime backup_due{0};     // when the next backup starts, while a period is set
  double backup_rate = 2;         // percent per second a backup copies HDD1 to HDD2
  bool ignores_schedule = false;  // takes the schedule sub-codes but keeps its period
};

// Bad sectors a surface check found, as the member answer reports them (see MemberReply).
struct BadSectorReports {
  uint8_t disks = 0;           // 0x04 HDD1, 0x08 HDD2, 0x0C both
  std::vector<uint32_t> lbas;  // in the order found
};

struct EnclosureState {
  uint8_t bridge_kind = 0;
  // The 8 revision bytes as sent at reply bytes 88-95 (ATA order). Bit 0x10 of byte 91 and bytes
  // 92-93 carry the port order and the product code, see the identification reply.
  std::array<uint8_t, 8> firmware_revision{};
  bool ports_swapped = false;  // member disk 1 on port 1
  bool not_enclosure = false;  // identification says "no enclosure" (product code 0x50, 0)
  std::string product_name;    // empty: the host falls back to INQUIRY
  uint64_t configured_capacity = 0;
  HybridState hybrid;
  uint8_t array_mode = array_mode::kMirroring;
  std::array<MemberDisk, 2> ports;  // indexed by port
  RebuildState rebuild;
  BadSectorReports bad_sectors;
};

// The revision bytes for an 8-character text as a person reads it.
std::array<uint8_t, 8> FirmwareRevisionFromText(std::string_view text);

// Array capacity from the member disks: mirroring the smaller, striping twice the smaller,
// JBOD the sum, bypass the disk on port 0.
uint64_t ArrayCapacity(const EnclosureState& state);

// The port of member disk `hdd` (1 or 2) under the enclosure's port order.
uint8_t PortOfHdd(const EnclosureState& state, int hdd);

}  // namespace ririzuv::virtual_enclosure
