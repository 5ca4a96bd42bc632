/*
 * Fills the 512-byte reply sectors from an EnclosureState. Each query builder starts from a zeroed
 * sector and writes only its own fields at the fixed offsets below, in bytes 80 through 495.
 * SealReply then adds the signature pair at bytes 0 and 496 and the status byte at 48, which are
 * shared by every reply. Identification and member replies mix little- and big-endian fields, so
 * each field's width and byte order is fixed per offset.
 */
#include "virtual_enclosure/reply_builder.h"

#include <algorithm>
#include <cmath>

#include "virtual_enclosure/byte_fields.h"

namespace ririzuv::virtual_enclosure {
namespace {

// Identification reply layout.
constexpr size_t kRevisionAt = 88;
// Byte 91 is also byte 3 of the firmware revision copied at 88, so the port-order bit replaces one
// bit of that revision character.
constexpr size_t kPortOrderByte = 91;  // bit 0x10 set: member disk 1 on port 0
constexpr uint8_t kNormalPortOrder = 0x10;
// Bytes 92 and 93 are revision bytes 4 and 5, the same bytes the parser's product_code writes.
constexpr size_t kProductCodeLow = 92;
constexpr size_t kProductCodeHigh = 93;
constexpr size_t kNonHybridMarker = 124;
constexpr size_t kTemperature = 127;
constexpr size_t kFanHigh = 128;
constexpr size_t kFanLow = 129;
constexpr size_t kPeriod = 131;
constexpr size_t kStepsLeft = 132;  // 16-bit count of 10-second steps, high byte first
constexpr size_t kScheduleUnit = 134;
constexpr uint8_t kScheduleMarker = 0xA0;
constexpr size_t kWeeksLeft = 135;
constexpr size_t kPeriodValues = 136;
constexpr size_t kProductName = 160;
constexpr size_t kCapacity = 200;

// Member reply layout.
constexpr size_t kArrayMode = 80;
// Each record holds the state at +0, model at +4, serial at +44 and capacity at +70 (six bytes).
// Port 1's record therefore ends at byte 235, just before the bad-sector block at 236.
constexpr std::array<size_t, 2> kPortRecord = {84, 160};
constexpr size_t kRecordModel = 4;
constexpr size_t kRecordSerial = 44;
constexpr size_t kRecordCapacity = 70;

// Bad-sector report block of the member reply.
constexpr size_t kReportMarkerAt = 236;
constexpr uint8_t kReportMarker = 0xB5;
constexpr size_t kReportDisks = 237;
constexpr size_t kReportCount = 238;
constexpr size_t kReportRing = 240;
constexpr size_t kReportRingSize = 10;

// Array reply layout.
constexpr size_t kRebuildFlag = 84;
constexpr uint8_t kRebuildRunning = 2;
constexpr size_t kTotalSectors = 94;
constexpr size_t kDoneSectors = 119;

constexpr int64_t kStepSeconds = 10;
constexpr int64_t kWeekSeconds = 7 * 24 * 3600;

void PutText(Sector& s, size_t at, std::string_view text) {
  std::copy(text.begin(), text.end(), s.begin() + at);
}

}  // namespace

SignaturePair SignaturesOf(uint8_t bridge_kind) {
  // Any kind other than 1 gets the kind-0 pair.
  if (bridge_kind == 1) return {"__ZIZEREV2109A__", "_PORTMULTIPLIER_"};
  return {"__DORVELT6182A__", "__SATA6GRAID01__"};
}

// The query builders write nothing below byte 80 or from byte 496 on, so sealing after them leaves
// their fields intact.
void SealReply(Sector& sector, uint8_t bridge_kind, uint8_t status) {
  const SignaturePair sig = SignaturesOf(bridge_kind);
  PutText(sector, reply_at::kSignatureA, sig.a);
  PutText(sector, reply_at::kSignatureB, sig.b);
  sector[reply_at::kStatus] = status;
}

Sector IdentificationReply(const EnclosureState& state, ScenarioTime now) {
  Sector s{};
  std::copy(state.firmware_revision.begin(), state.firmware_revision.end(),
            s.begin() + kRevisionAt);
  // This runs after the revision copy, so the port-order bit wins over the revision's own bit;
  // ScenarioWarnings reports revisions whose text this changes.
  if (state.ports_swapped) {
    s[kPortOrderByte] &= static_cast<uint8_t>(~kNormalPortOrder);
  } else {
    s[kPortOrderByte] |= kNormalPortOrder;
  }
  if (state.not_enclosure) {
    // These bytes also carry revision bytes 4 and 5, so marking the drive as not an enclosure
    // replaces that part of the revision.
    s[kProductCodeLow] = 0x50;
    s[kProductCodeHigh] = 0x00;
  }

  const HybridState& h = state.hybrid;
  if (h.hybrid) {
    s[kTemperature] = h.temperature;
    s[kFanHigh] = static_cast<uint8_t>(h.fan_rpm >> 8);
    s[kFanLow] = static_cast<uint8_t>(h.fan_rpm);
    s[kPeriod] = h.period;
    if (h.period != 0) {
      // The time left is clamped at 0 once the backup is due. Example: 1,000,000 s left gives 1
      // week (604800 s) plus 395200 s, which is 39520 ten-second steps. A remainder below one week
      // never exceeds 60479 steps, so two bytes hold it.
      const int64_t left = std::max<int64_t>(
          0, std::chrono::duration_cast<std::chrono::seconds>(h.backup_due - now).count());
      PutBigEndian(s, kStepsLeft, static_cast<uint64_t>((left % kWeekSeconds) / kStepSeconds), 2);
      // More than 255 weeks still reads as 255.
      s[kWeeksLeft] = static_cast<uint8_t>(std::min<int64_t>(left / kWeekSeconds, 0xFF));
    }
    // Masking unit_hours to five bits keeps it clear of the marker's bits 0xA0.
    s[kScheduleUnit] = static_cast<uint8_t>(kScheduleMarker | (h.unit_hours & 0x1F));
    std::copy(h.period_values.begin(), h.period_values.end(), s.begin() + kPeriodValues);
  } else {
    // A non-hybrid drive leaves the temperature, fan and schedule bytes zero.
    s[kNonHybridMarker] = 0x01;
  }

  if (!state.product_name.empty()) PutAtaText(s, kProductName, state.product_name, 40);
  // Capacity is little-endian here, while the member and array replies write sector counts
  // big-endian.
  PutLittleEndian(s, kCapacity, state.configured_capacity, 6);
  return s;
}

Sector MemberReply(const EnclosureState& state) {
  Sector s{};
  s[kArrayMode] = state.array_mode;
  for (size_t port = 0; port < kPortRecord.size(); ++port) {
    const size_t o = kPortRecord[port];
    const MemberDisk& disk = state.ports[port];
    // The state is written for every port, so an empty port still shows its code (0xFF when
    // absent) with the rest of its record zero.
    s[o] = disk.state;
    // An empty port has no identity to report.
    if (!disk.Answers()) continue;
    PutAtaText(s, o + kRecordModel, disk.model, 40);
    PutAtaText(s, o + kRecordSerial, disk.serial, 20);
    PutBigEndian(s, o + kRecordCapacity, disk.capacity, 6);
  }
  const BadSectorReports& bad = state.bad_sectors;
  if (!bad.lbas.empty()) {
    s[kReportMarkerAt] = kReportMarker;
    s[kReportDisks] = bad.disks;
    const size_t count = std::min<size_t>(bad.lbas.size(), 0xFF);
    s[kReportCount] = static_cast<uint8_t>(count);
    // Example with 13 reports: k runs from 3 to 12, so entries 3-9 hold reports 3-9 and entries
    // 0-2 hold reports 10-12, the newest ten. Because count stops at 255, the ring stops changing
    // after the 255th report.
    for (size_t k = count > kReportRingSize ? count - kReportRingSize : 0; k < count; ++k) {
      PutLittleEndian(s, kReportRing + 4 * (k % kReportRingSize), bad.lbas[k], 4);
    }
  }
  return s;
}

Sector ArrayReply(const EnclosureState& state, ScenarioTime now) {
  Sector s{};
  const uint64_t total = state.configured_capacity;
  // The total goes at 94 in six big-endian bytes, while the done count at 119 takes five.
  PutBigEndian(s, kTotalSectors, total, 6);
  if (state.rebuild.active) {
    s[kRebuildFlag] = kRebuildRunning;
    // Rounded up, so that a rebuild at exactly 20 % reads as 20 % after the host's truncation.
    const double done = std::ceil(static_cast<double>(total) * state.rebuild.ProgressAt(now) / 100);
    // The min keeps done at or below total when the rounded product would exceed it. Example: 1000
    // sectors at 20 % gives 200.
    PutBigEndian(s, kDoneSectors, std::min(total, static_cast<uint64_t>(done)), 5);
  }
  return s;
}

}  // namespace ririzuv::virtual_enclosure
