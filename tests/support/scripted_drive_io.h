// A DriveIo whose answers a test scripts: which drives open, which LBAs fail, and what sector 17
// holds after the frame has been sent. Records every command it sees.
#pragma once

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/drive_io.h"

namespace ririzuv::testing {

class ScriptedDriveIo final : public DriveIo {
 public:
  DriveOpenResult Open(unsigned drive, DriveAccess access) override {
    opens.push_back({drive, access});
    if (!openable.count(drive)) return {-1, 2, "scripted drive " + std::to_string(drive)};
    return {static_cast<int>(drive) + 100, 0, "scripted drive " + std::to_string(drive)};
  }
  bool Execute(int, const ScsiCommand& c, std::span<uint8_t> data) override {
    commands.push_back(c);
    if (c.opcode() != ScsiOpcode::kRead10) return inquiry_ok;
    const uint32_t lba = c.lba();
    if (fail_lbas.count(lba)) return false;
    std::fill(data.begin(), data.end(), 0);
    if (lba == 67) {  // a new frame starts: the responder sees it whole at the first poll
      frame.clear();
      answered = false;
    }
    if (lba != 17 && lba != 0x5FFF) frame.push_back(lba);
    if (lba == 17 && responder) {
      if (!answered) {
        current = responder(frame);
        answered = true;
        ++frames;
      }
      if (current) std::copy(current->begin(), current->end(), data.begin());
    } else if (lba == 17 && reply && ++reply_reads > silent_polls) {
      std::copy(reply->begin(), reply->end(), data.begin());
    }
    return true;
  }
  void Close(int) override { ++closes; }

  std::vector<uint32_t> ReadLbas() const {
    std::vector<uint32_t> lbas;
    for (const auto& c : commands)
      if (c.opcode() == ScsiOpcode::kRead10) lbas.push_back(c.lba());
    return lbas;
  }
  int CountReads(uint32_t lba) const {
    auto l = ReadLbas();
    return static_cast<int>(std::count(l.begin(), l.end(), lba));
  }

  // A valid reply of bridge kind 0 with the given status byte.
  static std::array<uint8_t, 512> Reply(uint8_t status, uint8_t kind = 0) {
    std::array<uint8_t, 512> r{};
    const char* a = kind == 0 ? "__DORVELT6182A__" : "__ZIZEREV2109A__";
    const char* b = kind == 0 ? "__SATA6GRAID01__" : "_PORTMULTIPLIER_";
    std::memcpy(r.data(), a, 16);
    std::memcpy(r.data() + 496, b, 16);
    r[48] = status;
    return r;
  }

  // When set, decides the reply to each frame (nothing = silence) from the frame's LBAs.
  std::function<std::optional<std::array<uint8_t, 512>>(const std::vector<uint32_t>& frame)>
      responder;
  std::vector<uint32_t> frame;
  std::optional<std::array<uint8_t, 512>> current;
  bool answered = false;
  int frames = 0;

  std::set<unsigned> openable{1};
  std::set<uint32_t> fail_lbas;
  std::optional<std::array<uint8_t, 512>> reply;
  int silent_polls = 0;  // reads of sector 17 that still see disk data
  int reply_reads = 0;
  bool inquiry_ok = true;
  std::vector<std::pair<unsigned, DriveAccess>> opens;
  std::vector<ScsiCommand> commands;
  int closes = 0;
};

}  // namespace ririzuv::testing
