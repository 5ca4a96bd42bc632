/*
 * Emulates the enclosure controller. Sector reads given to ObserveRead go through the frame
 * decoder; each complete frame with a good CRC is run by Execute while the controller is
 * answering. Execute applies Advance, checks the opcode's frame class, dispatches to Query, Flash,
 * AtaIssue or AtaFetch, and logs the command. Publish then applies injected faults and seals the
 * reply sector, which VisibleReply shows once the execution delay has passed. state_ (ports,
 * rebuild, backup schedule), flash_, the held ATA result ata_ and reply_ carry over between
 * commands; AtaFetch serves only what the last successful AtaIssue left.
 */
#include "virtual_enclosure/controller.h"

#include <algorithm>

#include "virtual_enclosure/flash_image.h"

namespace ririzuv::virtual_enclosure {
namespace {

using Header = std::array<uint8_t, 4>;
// Four-byte frame headers; ClassOf picks the one each opcode must arrive with.
constexpr Header kQueryClass = {0x00, 0x04, 0xEF, 0xFF};
constexpr Header kActionClass = {0x00, 0x05, 0xEF, 0xFF};
constexpr Header kLongClass = {0x01, 0x05, 0xEF, 0xFF};
// Bytes 1-3 that a query command must carry.
constexpr std::array<uint8_t, 3> kQueryOperands = {0xCF, 0xDF, 0xEF};
constexpr uint8_t kFlashSpace = 0x01;
// Flash addresses in commands count 128-byte units.
constexpr uint32_t kFlashUnit = 128;

// ATA relay.
constexpr uint8_t kFisType = 0x27;
constexpr uint8_t kAtaIdentify = 0xEC;
constexpr uint8_t kAtaSmart = 0xB0;
constexpr uint8_t kSmartReadData = 0xD0;
constexpr uint8_t kSmartReadThresholds = 0xD1;
constexpr size_t kAtaChunk = 128;

// When the history reaches this size, its older half is dropped.
constexpr size_t kCommandHistoryLimit = 1 << 16;

// The frame class each opcode must arrive in.
std::optional<Header> ClassOf(uint8_t op) {
  switch (op) {
    case opcode::kFlashErase:
      return kActionClass;
    case opcode::kFlashProgram:
    case opcode::kAtaIssue:
      return kLongClass;
    default:
      return kQueryClass;
  }
}

std::vector<uint8_t> InitialImage(const EnclosureSetup& setup) {
  // A supplied image is used as is; otherwise a default one is built, no larger than the flash.
  if (!setup.flash_image.empty()) return setup.flash_image;
  return BuildDefaultFlashImage(setup.state, setup.flash_type,
                                std::min(kDefaultImageCodeSize, setup.flash_size));
}

}  // namespace

VirtualController::VirtualController(const EnclosureSetup& setup, unsigned drive, FaultBook* faults)
    : drive_(drive),
      faults_(faults),
      state_(setup.state),
      flash_(setup.flash_size, InitialImage(setup)),
      answering_(setup.answering),
      delay_ms_(setup.execution_delay_ms) {
  // A rebuild running at setup marks its port as rebuilding from the start.
  if (state_.rebuild.active) state_.ports[state_.rebuild.port].state = port_state::kRebuilding;
}

void VirtualController::ObserveRead(uint32_t lba, uint32_t count, ScenarioTime now) {
  // Only single-sector reads feed the frame decoder; longer reads count as disk traffic.
  switch (count == 1 ? decoder_.Observe(lba) : decoder_.ObserveDiskTraffic()) {
    case DecodeEvent::kFrameStarted:
      // A new command makes the old reply stale: sector 17 is plain data again.
      reply_.reset();
      ++log_.frames_started;
      break;
    case DecodeEvent::kFrameAbandoned:
      ++log_.frames_abandoned;
      break;
    case DecodeEvent::kFrameComplete: {
      const DecodedFrame& frame = *decoder_.LastFrame();
      // A frame with a bad CRC is logged with its bytes and gets no reply.
      if (!frame.crc_ok) {
        ++log_.crc_rejected;
        log_.last_crc_rejected = frame.bytes;
      } else if (!answering_) {
        ++log_.frames_ignored;
      } else {
        Execute(frame, now);
      }
      break;
    }
    case DecodeEvent::kNone:
      break;
  }
}

const Sector* VirtualController::VisibleReply(ScenarioTime now) const {
  // Null until the execution delay has passed, and null again once a new frame starts.
  if (!reply_ || now < reply_visible_at_) return nullptr;
  return &*reply_;
}

void VirtualController::Advance(ScenarioTime now) {
  RebuildState& r = state_.rebuild;
  HybridState& h = state_.hybrid;
  // The period is period × unit_hours hours; a zero period disables the backup.
  const ScenarioTime period = std::chrono::hours(uint64_t{h.period} * h.unit_hours);
  if (h.hybrid && period.count() > 0 && h.backup_due <= now) {
    // The countdown ran out: HDD1 is copied to HDD2, which the member status reports as HDD2
    // being rebuilt, and the next countdown starts at once. A backup that would meet a running
    // rebuild or a missing disk is skipped.
    const uint8_t target = PortOfHdd(state_, 2);
    const uint8_t source = PortOfHdd(state_, 1);
    if (!r.active && state_.ports[source].Answers() && state_.ports[target].Answers()) {
      StartRebuild(target, 0, h.backup_rate, h.backup_due);
    }
    // Moves the due time past now by whole periods. With a period of 24 h, a due time of 10 h and
    // now at 60 h: 50 h / 24 h = 2, plus 1 is 3, so the new due time is 82 h.
    h.backup_due += period * ((now - h.backup_due) / period + 1);
  }
  // The rebuild ends once its progress at `now` reaches 100.
  if (r.active && r.ProgressAt(now) >= 100.0) CompleteRebuild();
}

void VirtualController::StartRebuild(uint8_t port, double progress, double rate, ScenarioTime now) {
  RebuildState& r = state_.rebuild;
  r.active = true;
  // Masked so the port is always 0 or 1.
  r.port = port & 1;
  r.progress = progress;
  r.rate = rate;
  r.since = now;
  state_.ports[r.port].state = port_state::kRebuilding;
}

void VirtualController::CompleteRebuild() {
  RebuildState& r = state_.rebuild;
  if (!r.active) return;
  r.active = false;
  r.progress = 100;
  // Only a port still marked rebuilding goes back to present; any other state set in the meantime
  // is kept.
  if (state_.ports[r.port].state == port_state::kRebuilding) {
    state_.ports[r.port].state = port_state::kPresent;
  }
}

void VirtualController::Execute(const DecodedFrame& frame, ScenarioTime now) {
  // Scheduled backups and finished rebuilds are applied before the command sees the state.
  Advance(now);
  const auto command = frame.command();
  const uint8_t op = command[0];
  Sector reply{};
  // A frame whose header does not match its opcode's class keeps this status.
  uint8_t status = status::kUnknownCommand;
  if (ClassOf(op) == frame.header()) {
    switch (op) {
      case opcode::kFlashRead:
      case opcode::kFlashErase:
      case opcode::kFlashProgram:
        status = Flash(op, frame, reply, now);
        // A lost controller neither logs nor replies.
        if (lost_) return;  // gone before it could answer
        break;
      case opcode::kAtaIssue:
        // ATA issue requires the fourth command byte to be zero.
        status = command[3] == 0 ? AtaIssue(frame, now) : status::kBadParameter;
        break;
      case opcode::kAtaFetch:
        status = AtaFetch(command, now, reply);
        break;
      default:
        // Any other opcode is a query only when bytes 1-3 equal kQueryOperands.
        if (std::equal(kQueryOperands.begin(), kQueryOperands.end(), command.begin() + 1)) {
          status = Query(op, now, reply);
        }
        break;
    }
  }
  // ATA replies echo the opcode and the ATA command even on failure, so the host can tell which
  // request a reply answers.
  if (op == opcode::kAtaIssue || op == opcode::kAtaFetch) {
    reply[reply_at::kEchoOpcode] = op;
    reply[reply_at::kEchoOperand] = command[1];
  }
  ExecutedCommand entry;
  entry.at = now;
  entry.opcode = op;
  std::copy(command.begin() + 1, command.end(), entry.operands.begin());
  entry.status = status;
  // Trimming half at a time keeps erases rare while the size stays under the limit.
  if (log_.commands.size() >= kCommandHistoryLimit) {
    log_.commands.erase(log_.commands.begin(), log_.commands.begin() + kCommandHistoryLimit / 2);
  }
  log_.commands.push_back(entry);
  Publish(op, reply, status, now);
}

void VirtualController::Publish(uint8_t op, Sector reply, uint8_t status, ScenarioTime now) {
  if (faults_) {
    // A withheld reply leaves reply_ empty, since the frame start cleared it, and the log entry
    // stays unreplied.
    if (faults_->Take(FaultKind::kWithholdReply, drive_, now, std::nullopt, op)) return;
    if (auto f = faults_->Take(FaultKind::kWrongStatus, drive_, now, std::nullopt, op)) {
      status = f->status;
    }
  }
  // Sealed after any status override, so the seal covers the final status.
  SealReply(reply, state_.bridge_kind, status);
  // The signature is damaged after sealing, so the published reply no longer matches its seal.
  if (faults_ && faults_->Take(FaultKind::kCorruptSignature, drive_, now, std::nullopt, op)) {
    reply[reply_at::kSignatureA + 2] ^= 0x20;
    reply[reply_at::kSignatureB + 13] ^= 0x01;
  }
  reply_ = reply;
  // The reply becomes visible only after delay_ms_.
  reply_visible_at_ = now + std::chrono::milliseconds(delay_ms_);
  log_.commands.back().replied = true;
  ++log_.replies_published;
}

uint8_t VirtualController::Query(uint8_t sub, ScenarioTime now, Sector& reply) {
  switch (sub) {
    case opcode::kIdentify:
    case opcode::kEnclosureInfo:
      reply = IdentificationReply(state_, now);
      return status::kExecuted;
    case opcode::kMemberInfo:
      reply = MemberReply(state_);
      return status::kExecuted;
    case opcode::kArrayInfo:
      reply = ArrayReply(state_, now);
      return status::kExecuted;
    default:
      break;
  }
  // Schedule opcodes: the first turns the backup off, and each later one picks
  // period_values[choice - 1].
  if (sub >= opcode::kScheduleOff && sub <= opcode::kScheduleThird) {
    HybridState& h = state_.hybrid;
    if (!h.hybrid) return status::kUnknownCommand;  // no schedule without the hybrid board
    // A board that ignores the schedule answers as usual but keeps its period.
    if (h.ignores_schedule) {
      reply = IdentificationReply(state_, now);
      return status::kExecuted;
    }
    const size_t choice = sub - opcode::kScheduleOff;
    h.period = choice == 0 ? 0 : h.period_values[choice - 1];
    // A new choice restarts the countdown from now.
    h.backup_due = now + std::chrono::hours(uint64_t{h.period} * h.unit_hours);
    reply = IdentificationReply(state_, now);
    return status::kExecuted;
  }
  return status::kUnknownCommand;
}

uint8_t VirtualController::Flash(uint8_t op, const DecodedFrame& frame, Sector& reply,
                                 ScenarioTime now) {
  const auto command = frame.command();
  if (command[1] != kFlashSpace) return status::kBadParameter;
  // The block number comes from bytes 2-3: 0x01, 0x02 gives 258 × 128 = 33024.
  const uint32_t address = ((uint32_t{command[2]} << 8) | command[3]) * kFlashUnit;
  // An erase covers the whole erase block containing the address, aligned down.
  const FlashSpan span{op == opcode::kFlashErase ? address - address % kFlashEraseBlock : address,
                       op == opcode::kFlashErase ? kFlashEraseBlock : kFlashUnit};
  if (faults_) {
    // Sets lost_, which makes Execute return without a reply.
    if (faults_->TakeFlash(FaultKind::kControllerLost, drive_, now, op, span)) {
      lost_ = true;
      return status::kDeviceError;
    }
    if (auto f = faults_->TakeFlash(FaultKind::kFlashError, drive_, now, op, span)) {
      return f->status;
    }
  }
  bool ok = false;
  switch (op) {
    case opcode::kFlashRead:
      ok = flash_.Read(address, std::span<uint8_t>(reply).subspan(reply_at::kData, kFlashUnit));
      break;
    case opcode::kFlashProgram: {
      std::vector<uint8_t> data = frame.payload();
      // A stuck cell keeps its bit set: as if the data asked for a 1 there.
      if (faults_) {
        // Stuck bits are ORed into the payload before programming.
        for (const Fault& f : faults_->StuckBits(drive_, span))
          data[*f.address - address] |= f.mask;
      }
      ok = flash_.Program(address, data);
      break;
    }
    case opcode::kFlashErase:
      ok = flash_.EraseBlockAt(address);
      break;
    default:
      break;
  }
  // Any flash operation that fails reports a bad parameter.
  return ok ? status::kExecuted : status::kBadParameter;
}

uint8_t VirtualController::AtaIssue(const DecodedFrame& frame, ScenarioTime now) {
  const auto command = frame.command();
  const uint8_t ata = command[1];
  const uint8_t port = command[2];
  // Only ports 0 and 1 exist.
  if (port > 1) return status::kBadParameter;
  const std::vector<uint8_t> fis = frame.payload();
  // The payload must start with the FIS type byte.
  if (fis[0] != kFisType) return status::kBadParameter;
  // The FIS is what the disk runs; it must say what the command bytes say.
  const bool identify = fis[2] == kAtaIdentify && ata == kAtaIdentify;
  const bool smart = fis[2] == kAtaSmart && fis[3] == ata &&
                     (ata == kSmartReadData || ata == kSmartReadThresholds);
  if (!identify && !smart) return status::kBadParameter;
  const MemberDisk& disk = state_.ports[port];
  // identify_fails applies only to IDENTIFY; a fault taken with chunk 0 fails the issue itself.
  const bool disk_fails =
      (identify && disk.identify_fails) || (faults_ && faults_->TakeAta(drive_, now, ata, port, 0));
  if (!disk.Answers() || disk_fails) {
    // Dropping the held result makes later fetches for it fail with a device error.
    ata_.reset();
    return status::kDeviceError;
  }
  AtaResult result;
  result.ata = ata;
  result.port = port;
  // The whole 512-byte block is built at issue time; fetches copy from it.
  result.block = identify                ? BuildIdentifyData(disk)
                 : ata == kSmartReadData ? BuildSmartData(disk)
                                         : BuildSmartThresholds(disk);
  ata_ = result;
  return status::kExecuted;
}

uint8_t VirtualController::AtaFetch(const std::array<uint8_t, 4>& command, ScenarioTime now,
                                    Sector& reply) {
  const uint8_t ata = command[1];
  const uint8_t port = command[2];
  const uint8_t chunk = command[3];
  // Chunks are numbered 1 to 4.
  if (port > 1 || chunk < 1 || chunk > 4) return status::kBadParameter;
  // A fetch must name the same ATA command and port as the held result.
  if (!ata_ || ata_->ata != ata || ata_->port != port) return status::kDeviceError;
  // A failed transfer leaves the result in place: the host may ask for the chunk again.
  if (faults_ && faults_->TakeAta(drive_, now, ata, port, chunk)) return status::kDeviceError;
  // Chunk n copies block bytes (n-1)*128 to n*128-1 into the reply data.
  std::copy_n(ata_->block.begin() + (chunk - 1) * kAtaChunk, kAtaChunk,
              reply.begin() + reply_at::kData);
  return status::kExecuted;
}

}  // namespace ririzuv::virtual_enclosure
