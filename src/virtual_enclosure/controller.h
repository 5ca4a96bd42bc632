// The emulated bridge controller of one enclosure: it decodes frames from the LBAs it is asked
// for, executes queries, flash and ATA relay commands against its state, and publishes the reply
// in sector 17. Strict like silicon: a wrong CRC, a wrong frame class or an unexpected LBA gets
// no reply or an error status, never a guess.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "virtual_enclosure/enclosure_state.h"
#include "virtual_enclosure/fault.h"
#include "virtual_enclosure/frame_decoder.h"
#include "virtual_enclosure/member_disk.h"
#include "virtual_enclosure/nor_flash.h"
#include "virtual_enclosure/reply_builder.h"
#include "virtual_enclosure/scenario.h"

namespace ririzuv::virtual_enclosure {

// Opcodes besides the query sub-codes.
namespace opcode {
inline constexpr uint8_t kIdentify = 0x10;
inline constexpr uint8_t kEnclosureInfo = 0x11;
inline constexpr uint8_t kArrayInfo = 0x15;
inline constexpr uint8_t kMemberInfo = 0x17;
inline constexpr uint8_t kScheduleOff = 0x72;
inline constexpr uint8_t kScheduleThird = 0x75;
inline constexpr uint8_t kFlashRead = 0x20;
inline constexpr uint8_t kFlashErase = 0x23;
inline constexpr uint8_t kFlashProgram = 0x25;
inline constexpr uint8_t kAtaIssue = 0xB1;
inline constexpr uint8_t kAtaFetch = 0xB2;
}  // namespace opcode

struct ExecutedCommand {
  ScenarioTime at{0};
  uint8_t opcode = 0;
  std::array<uint8_t, 3> operands{};
  uint8_t status = 0;
  bool replied = false;  // false when a fault withheld the reply
};

// What the controller saw, for tests.
struct ControllerLog {
  std::vector<ExecutedCommand> commands;
  uint32_t frames_started = 0;
  uint32_t frames_abandoned = 0;
  uint32_t frames_ignored = 0;  // complete frames while the controller was not answering
  uint32_t crc_rejected = 0;
  std::vector<uint8_t> last_crc_rejected;  // the bytes of the last frame with a wrong CRC
  uint32_t replies_published = 0;
};

// The 512-byte result of the last ATA relay command.
struct AtaResult {
  uint8_t ata = 0;
  uint8_t port = 0;
  AtaBlock block{};
};

class VirtualController {
 public:
  explicit VirtualController(const EnclosureSetup& setup, unsigned drive = 0,
                             FaultBook* faults = nullptr);

  // One READ(10) of `count` sectors starting at `lba`, at scenario time `now`.
  void ObserveRead(uint32_t lba, uint32_t count, ScenarioTime now);
  // The reply sector, when one is published and visible at `now`. It answers only a
  // single-sector read of the reply LBA: a longer read there is disk traffic and sees disk data.
  const Sector* VisibleReply(ScenarioTime now) const;

  // Brings time-driven state up to `now`: a rebuild that reaches 100 % completes, a backup
  // period that runs out starts over.
  void Advance(ScenarioTime now);
  void StartRebuild(uint8_t port, double progress, double rate, ScenarioTime now);
  void CompleteRebuild();

  EnclosureState& state() { return state_; }
  const EnclosureState& state() const { return state_; }
  const NorFlash& flash() const { return flash_; }
  const ControllerLog& log() const { return log_; }
  // Forgets the executed commands (the counters stay).
  void ForgetCommands() { std::vector<ExecutedCommand>().swap(log_.commands); }
  const std::optional<AtaResult>& ata_result() const { return ata_; }
  bool answering() const { return answering_; }
  void set_answering(bool answering) { answering_ = answering; }
  void set_execution_delay_ms(uint32_t ms) { delay_ms_ = ms; }
  // True once, after a controller-lost fault fired: the drive must go away now.
  bool TakeLost() { return std::exchange(lost_, false); }

 private:
  void Execute(const DecodedFrame& frame, ScenarioTime now);
  uint8_t Query(uint8_t sub, ScenarioTime now, Sector& reply);
  uint8_t Flash(uint8_t op, const DecodedFrame& frame, Sector& reply, ScenarioTime now);
  uint8_t AtaIssue(const DecodedFrame& frame, ScenarioTime now);
  uint8_t AtaFetch(const std::array<uint8_t, 4>& command, ScenarioTime now, Sector& reply);
  void Publish(uint8_t op, Sector reply, uint8_t status, ScenarioTime now);

  unsigned drive_;
  FaultBook* faults_;
  EnclosureState state_;
  NorFlash flash_;
  FrameDecoder decoder_;
  bool answering_;
  uint32_t delay_ms_;
  std::optional<Sector> reply_;
  ScenarioTime reply_visible_at_{0};
  std::optional<AtaResult> ata_;
  ControllerLog log_;
  bool lost_ = false;
};

}  // namespace ririzuv::virtual_enclosure
