// Faults a scenario injects into the virtual drives: failed reads, slow reads, replies that
// are withheld, carry a wrong status byte or corrupted signatures, and flash faults: a flash
// command refused at a chosen address, a bit that does not program, a controller that goes away
// when a chosen flash command arrives. Each can be limited to a time window and to a number of
// occurrences.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "virtual_enclosure/enclosure_state.h"

namespace ririzuv::virtual_enclosure {

enum class FaultKind {
  kReadError,
  kLatency,
  kWithholdReply,
  kWrongStatus,
  kCorruptSignature,
  kAtaError,        // a relayed ATA command or one of its data chunks fails at the disk
  kFlashError,      // the flash command `command` at `address` fails with `status`
  kStuckBit,        // the bits of `mask` at `address` stay 1 whatever is programmed
  kControllerLost,  // the enclosure detaches when flash command `command` reaches `address`
};

struct Fault {
  FaultKind kind = FaultKind::kReadError;
  unsigned drive = 0;
  std::optional<uint32_t> lba;     // read faults: only reads starting at this LBA
  std::optional<uint8_t> command;  // reply faults: only replies to this opcode (query sub-code)
  ScenarioTime from{0};
  std::optional<ScenarioTime> until;  // exclusive
  std::optional<uint32_t> times;      // occurrences left; unlimited when empty
  uint8_t status = 0x37;              // kWrongStatus
  uint32_t latency_us = 0;            // kLatency
  // kAtaError: only this ATA byte (0xEC, 0xD0, 0xD1), port, and chunk (0 the command itself,
  // 1-4 a data chunk).
  std::optional<uint8_t> ata;
  std::optional<uint8_t> port;
  std::optional<uint8_t> chunk;
  std::optional<uint32_t> address;  // flash faults: a byte address inside the unit or block
  uint8_t mask = 0x01;              // kStuckBit
};

// The flash range a flash command covers: `length` bytes from `start`.
struct FlashSpan {
  uint32_t start = 0;
  uint32_t length = 0;
  bool Contains(uint32_t address) const { return address >= start && address - start < length; }
};

class FaultBook {
 public:
  FaultBook() = default;
  explicit FaultBook(std::vector<Fault> faults) : faults_(std::move(faults)) {}

  // The first fault of `kind` on `drive` that applies at `now` to the read at `lba` or the reply
  // to `command`; it counts as one occurrence. Nothing when none applies.
  std::optional<Fault> Take(FaultKind kind, unsigned drive, ScenarioTime now,
                            std::optional<uint32_t> lba, std::optional<uint8_t> command);

  // The first ATA fault on `drive` that applies at `now` to `ata` on `port`, `chunk` (0 for the
  // command itself); it counts as one occurrence.
  std::optional<Fault> TakeAta(unsigned drive, ScenarioTime now, uint8_t ata, uint8_t port,
                               uint8_t chunk);
  // The same for flash faults: the first one of `kind` for flash command `op` whose address lies
  // in `span` (or that names no address).
  std::optional<Fault> TakeFlash(FaultKind kind, unsigned drive, ScenarioTime now, uint8_t op,
                                 FlashSpan span);
  // Every stuck-bit fault of `drive` in `span`, without counting occurrences: a stuck bit stays.
  std::vector<Fault> StuckBits(unsigned drive, FlashSpan span) const;

  void Add(const Fault& fault) { faults_.push_back(fault); }
  const std::vector<Fault>& faults() const { return faults_; }
  uint32_t fired() const { return fired_; }

 private:
  std::vector<Fault> faults_;
  uint32_t fired_ = 0;
};

}  // namespace ririzuv::virtual_enclosure
