// The SMART fetch: one pass of READ DATA (0xD0, with IDENTIFY word 106 first) or READ
// THRESHOLDS (0xD1) over the member disks of the shown enclosures, through the controller's ATA
// relay, into the SMART buffers. Runs on the main thread when the monitoring loop hands it over.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "device/controller_channel.h"
#include "enclosure/enclosure_slot.h"
#include "smart/smart_store.h"

namespace ririzuv {

inline constexpr uint8_t kSmartReadData = 0xD0;
inline constexpr uint8_t kSmartReadThresholds = 0xD1;
inline constexpr uint8_t kAtaIdentifyDevice = 0xEC;
// Each command and each 128-byte chunk is tried this often before the pass gives up on it.
inline constexpr int kSmartAttempts = 4;

// What the pass needs to know of one enclosure, in discovery order.
struct SmartFetchTarget {
  int drive = 0;
  bool ports_swapped = false;               // member disk 1 on port 1
  std::array<bool, kSmartDisks> present{};  // HDD1, HDD2 as the status record says
};

// The targets of a pass: the first kSmartEnclosures enclosures of `tables`, with the presence of
// each member disk from the member flags of its status record (HDD1 0x02, HDD2 0x20).
std::vector<SmartFetchTarget> SmartFetchTargets(
    const DetectionTables& tables, const std::function<uint8_t(int drive)>& member_flags);

struct SmartPassResult {
  bool ok = true;    // every present disk's block was read whole
  int commands = 0;  // controller commands sent
};

class SmartFetcher {
 public:
  SmartFetcher(ControllerChannel& channel, SmartStore& store) : channel_(channel), store_(store) {}

  // One pass for `feature` over at most kSmartEnclosures targets; more are left alone.
  SmartPassResult RunPass(uint8_t feature, std::span<const SmartFetchTarget> targets);

 private:
  void FetchDisk(uint8_t feature, int enclosure, int disk, uint8_t port, SmartPassResult& result);
  uint32_t ReadWord106(uint8_t port, SmartPassResult& result);
  // One ATA data chunk (1-4) into `out`, tried kSmartAttempts times. The last reply stays in
  // reply_ for the caller to look at.
  bool FetchChunk(uint8_t ata, uint8_t port, uint8_t chunk, std::span<uint8_t, 128> out,
                  ControllerResult& last, SmartPassResult& result);
  bool EchoIs(uint8_t opcode, uint8_t ata) const;
  uint32_t EchoCode() const;

  ControllerChannel& channel_;
  SmartStore& store_;
  std::array<uint8_t, 512> reply_{};
  int drive_ = -1;  // the enclosure the pass is at
};

}  // namespace ririzuv
