// Arbitrary read traffic against one emulated controller: whatever LBAs arrive, in whatever
// order, the controller must neither crash nor publish a malformed reply.
//
// Input: byte 0 selects the mode.
//   even: raw traffic, two bytes per read: the first picks the LBA range (preamble word, header,
//         command, payload, CRC, separator, reply sector, anything), the second the value.
//   odd:  well-formed frames: per frame one class byte, 4 command bytes and, for long frames, 128
//         payload bytes; the CRC is computed, separators are dropped when the class byte says so,
//         and the reply sector is read after each frame.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/clock.h"
#include "virtual_enclosure/frame_decoder.h"
#include "virtual_enclosure/scenario.h"
#include "virtual_enclosure/virtual_drive_io.h"

namespace {

using ririzuv::DriveAccess;
using ririzuv::ScsiCommand;
namespace ve = ririzuv::virtual_enclosure;
namespace lba = ririzuv::virtual_enclosure::lba;

constexpr unsigned kDrive = 1;

struct Target {
  Target() : io(Scenario(), clock) { handle = io.Open(kDrive, DriveAccess::kRead).handle; }

  static ve::Scenario Scenario() {
    ve::Scenario s = ve::DefaultScenario();
    s.drives[2] = ve::DriveSetup{};
    s.drives[kDrive].enclosure.flash_size = 8 * 1024;  // keeps each run cheap
    s.drives[kDrive].enclosure.state.hybrid.hybrid = true;
    return s;
  }

  void Read(uint32_t at) {
    std::array<uint8_t, 512> sector{};
    const ScsiCommand read = ririzuv::Read10Command(at, 1);
    const bool ok = io.Execute(handle, read, sector);
    if (!ok) __builtin_trap();
    if (at == lba::kReply && sector[0] == '_') {
      // A published reply always carries one of the two signature pairs in full.
      const auto a = ve::SignaturesOf(io.Enclosure(kDrive)->bridge_kind).a;
      for (size_t i = 0; i < a.size(); ++i) {
        if (sector[i] != static_cast<uint8_t>(a[i])) __builtin_trap();
      }
    }
  }

  ririzuv::ManualClock clock;
  ve::VirtualDriveIo io;
  int handle = -1;
};

uint32_t RawLba(uint8_t range, uint8_t value) {
  switch (range % 8) {
    case 0:
      return lba::kPreamble[value % 4];
    case 1:
      return lba::kHeaderBase + value;
    case 2:
      return lba::kCommandBase + value;
    case 3:
      return lba::kPayloadBase + value;
    case 4:
      return lba::kCrcBase + value;
    case 5:
      return lba::kSeparator;
    case 6:
      return lba::kReply;
    default:
      return uint32_t{range} << 8 | value;
  }
}

void SendFrame(Target& t, const std::vector<uint8_t>& frame, bool separators) {
  std::vector<uint32_t> lbas(lba::kPreamble.begin(), lba::kPreamble.end());
  for (size_t i = 8; i < frame.size(); ++i) {
    const uint32_t base = i < 12                 ? lba::kHeaderBase
                          : i < 16               ? lba::kCommandBase
                          : i + 4 < frame.size() ? lba::kPayloadBase
                                                 : lba::kCrcBase;
    lbas.push_back(base + frame[i]);
  }
  uint32_t previous = 0;
  for (uint32_t at : lbas) {
    if (separators && at == previous) t.Read(lba::kSeparator);
    t.Read(at);
    previous = at;
  }
  t.Read(lba::kSeparator);
  t.Read(lba::kReply);
}

void Structured(Target& t, const uint8_t* data, size_t size) {
  static constexpr std::array<std::array<uint8_t, 4>, 4> kHeaders = {{{0x00, 0x04, 0xEF, 0xFF},
                                                                      {0x00, 0x05, 0xEF, 0xFF},
                                                                      {0x01, 0x05, 0xEF, 0xFF},
                                                                      {0x01, 0x04, 0xEF, 0xFF}}};
  size_t pos = 0;
  while (pos + 5 <= size) {
    const uint8_t selector = data[pos];
    const auto& header = kHeaders[selector % 4];
    std::vector<uint8_t> frame = {0x43, 0x00, 0x71, 0x00, 0xA7, 0x00, 0xDF, 0x00};
    frame.insert(frame.end(), header.begin(), header.end());
    frame.insert(frame.end(), data + pos + 1, data + pos + 5);
    pos += 5;
    if (header[0] == 0x01) {
      for (size_t i = 0; i < ve::kPayloadBytes; ++i) frame.push_back(pos < size ? data[pos++] : 0);
    }
    const uint32_t crc = ve::Crc32Ieee(frame.data(), frame.size());
    for (int shift = 24; shift >= 0; shift -= 8)
      frame.push_back(static_cast<uint8_t>(crc >> shift));
    if (selector & 0x80) frame.back() ^= 1;  // a wrong CRC now and then
    SendFrame(t, frame, (selector & 0x40) == 0);
    // Let an execution delay or a rebuild move on.
    t.clock.Advance(std::chrono::milliseconds(selector & 0x30));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  Target t;
  if (data[0] & 1) {
    Structured(t, data + 1, size - 1);
  } else {
    for (size_t i = 1; i + 1 < size; i += 2) t.Read(RawLba(data[i], data[i + 1]));
  }
  t.Read(lba::kReply);
  return 0;
}
