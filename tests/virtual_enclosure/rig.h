// A virtual enclosure on a manual clock with the host's controller channel in front of it, and
// helpers that speak raw LBAs to it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "device/controller_channel.h"
#include "device/sector_command_frame.h"
#include "device/transport.h"
#include "platform/clock.h"
#include "support/recording_ui.h"
#include "virtual_enclosure/scenario.h"
#include "virtual_enclosure/virtual_drive_io.h"

namespace ririzuv::virtual_enclosure::testing {

struct Rig {
  explicit Rig(const Scenario& scenario = DefaultScenario())
      : io(scenario, clock), channel(io, clock, ui) {}

  // A query through the host's channel; the reply sector lands in `reply`.
  ControllerResult Query(int drive, uint8_t sub) {
    return channel.QueryControllerOn(drive, sub, reply);
  }

  // Reads each LBA once on `drive`, as they are given.
  void ReadLbas(unsigned drive, const std::vector<uint32_t>& lbas) {
    DriveHandle h = OpenDriveHandle(io, drive);
    std::array<uint8_t, 512> sector{};
    for (uint32_t lba : lbas) (void)ReadSectors(h, lba, sector, 1);
  }

  // What LBA 17 reads now.
  std::array<uint8_t, 512> Sector17(unsigned drive) {
    DriveHandle h = OpenDriveHandle(io, drive);
    std::array<uint8_t, 512> sector{};
    EXPECT_TRUE(ReadSectors(h, 17, sector, 1));
    return sector;
  }

  ManualClock clock;
  ririzuv::testing::RecordingUi ui;
  VirtualDriveIo io;
  ControllerChannel channel;
  std::array<uint8_t, 512> reply{};
};

// The frame's LBAs with a separator between equal neighbours, as the host sends them.
inline std::vector<uint32_t> WithSeparators(const std::vector<uint32_t>& lbas) {
  std::vector<uint32_t> out;
  for (uint32_t lba : lbas) {
    if (!out.empty() && out.back() == lba) out.push_back(kSeparatorLba);
    out.push_back(lba);
  }
  return out;
}

inline std::vector<uint32_t> QueryLbas(uint8_t sub) {
  return FrameLbas(BuildShortFrame(kShortQueryHeader, {sub, 0xCF, 0xDF, 0xEF}));
}

inline bool IsReply(const std::array<uint8_t, 512>& sector) {
  return BridgeKindOfReply(sector).has_value();
}

inline uint64_t BigEndian(const std::array<uint8_t, 512>& s, size_t at, size_t width) {
  uint64_t v = 0;
  for (size_t i = 0; i < width; ++i) v = (v << 8) | s[at + i];
  return v;
}

inline uint64_t LittleEndian(const std::array<uint8_t, 512>& s, size_t at, size_t width) {
  uint64_t v = 0;
  for (size_t i = width; i-- > 0;) v = (v << 8) | s[at + i];
  return v;
}

// A text field stored in ATA order, read back as a person reads it.
template <size_t N>
std::string AtaText(const std::array<uint8_t, N>& s, size_t at, size_t width) {
  std::string text;
  for (size_t i = 0; i < width; ++i) text += static_cast<char>(s[at + (i ^ 1)]);
  return text;
}

}  // namespace ririzuv::virtual_enclosure::testing
