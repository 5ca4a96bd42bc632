// A member disk behind the bridge: its port state as the controller reports it, its identity, and
// the IDENTIFY DEVICE and SMART blocks it returns through the controller's ATA relay.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ririzuv::virtual_enclosure {

// Port state codes of the member record.
namespace port_state {
inline constexpr uint8_t kPresent = 0;
inline constexpr uint8_t kRebuilding = 1;
inline constexpr uint8_t kInserted = 6;
inline constexpr uint8_t kTooSmall = 9;
// Dropped from the array (code 2): no code the host names, so it reads as absent. What the host
// calls a failed disk is kTooSmall.
inline constexpr uint8_t kDropped = 2;
inline constexpr uint8_t kAbsent = 0xFF;
}  // namespace port_state

struct SmartAttribute {
  uint8_t id = 0;
  uint16_t flags = 0x000F;
  uint8_t value = 100;
  uint8_t worst = 100;
  uint64_t raw = 0;  // 48 bits used
  uint8_t threshold = 0;
};

struct MemberDisk {
  uint8_t state = port_state::kAbsent;
  std::string model;   // up to 40 characters
  std::string serial;  // up to 20 characters
  std::string firmware = "VD1.00";
  uint64_t capacity = 0;   // sectors
  bool sector_4k = false;  // 4096-byte physical sectors (IDENTIFY word 106)
  std::vector<SmartAttribute> smart;
  bool identify_fails = false;  // IDENTIFY DEVICE is answered with a device error

  // A disk that is physically there answers ATA commands even when not part of the array.
  bool Answers() const {
    return state == port_state::kPresent || state == port_state::kRebuilding ||
           state == port_state::kInserted || state == port_state::kTooSmall;
  }
};

inline constexpr size_t kMaxSmartAttributes = 30;

// The attributes a healthy desktop disk reports, with its thresholds and raw counts.
std::vector<SmartAttribute> DefaultSmartAttributes();

MemberDisk PresentDisk(std::string model, std::string serial, uint64_t capacity);

using AtaBlock = std::array<uint8_t, 512>;

// IDENTIFY DEVICE data: words 10-19 serial, 23-26 firmware, 27-46 model, 60-61 and 100-103
// capacity, 106 sector layout, 255 integrity word.
AtaBlock BuildIdentifyData(const MemberDisk& disk);
// SMART READ DATA and READ THRESHOLDS: revision 0x0010, 30 entries of 12 bytes from byte 2,
// checksum in byte 511.
AtaBlock BuildSmartData(const MemberDisk& disk);
AtaBlock BuildSmartThresholds(const MemberDisk& disk);

// Word 106 for a disk: 4096-byte physical sectors give 0x6003, otherwise 0x4000.
uint16_t IdentifyWord106(const MemberDisk& disk);

}  // namespace ririzuv::virtual_enclosure
