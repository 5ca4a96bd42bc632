/*
 * Finds the first fault that matches a read, a reply, an ATA relay step or a flash command, and
 * consumes one occurrence of it. The three Take methods scan the list in order with the same
 * window and count checks, differing only in their filters, and each match raises the fired
 * counter. StuckBits reads the list without consuming anything.
 */
#include "virtual_enclosure/fault.h"

namespace ririzuv::virtual_enclosure {

std::optional<Fault> FaultBook::Take(FaultKind kind, unsigned drive, ScenarioTime now,
                                     std::optional<uint32_t> lba, std::optional<uint8_t> command) {
  for (Fault& f : faults_) {
    if (f.kind != kind || f.drive != drive) continue;
    // The window includes `from` and excludes `until`.
    if (now < f.from || (f.until && now >= *f.until)) continue;
    // A limited fault that is used up stays in the list but never matches again.
    if (f.times && *f.times == 0) continue;
    // An unset filter matches anything, but a set `lba` refuses a call that passes no lba, since
    // an empty optional compares unequal to a set one.
    if (f.lba && f.lba != lba) continue;
    if (f.command && f.command != command) continue;
    if (f.times) --*f.times;
    ++fired_;
    // The returned copy is taken after the decrement, so its `times` shows the occurrences still
    // left.
    return f;
  }
  return std::nullopt;
}

std::optional<Fault> FaultBook::TakeAta(unsigned drive, ScenarioTime now, uint8_t ata, uint8_t port,
                                        uint8_t chunk) {
  for (Fault& f : faults_) {
    if (f.kind != FaultKind::kAtaError || f.drive != drive) continue;
    if (now < f.from || (f.until && now >= *f.until)) continue;
    if (f.times && *f.times == 0) continue;
    if ((f.ata && f.ata != ata) || (f.port && f.port != port) || (f.chunk && f.chunk != chunk)) {
      continue;
    }
    if (f.times) --*f.times;
    ++fired_;
    return f;
  }
  return std::nullopt;
}

std::optional<Fault> FaultBook::TakeFlash(FaultKind kind, unsigned drive, ScenarioTime now,
                                          uint8_t op, FlashSpan span) {
  for (Fault& f : faults_) {
    if (f.kind != kind || f.drive != drive) continue;
    if (now < f.from || (f.until && now >= *f.until)) continue;
    if (f.times && *f.times == 0) continue;
    if (f.command && f.command != op) continue;
    // A fault that names no address applies to every span.
    if (f.address && !span.Contains(*f.address)) continue;
    if (f.times) --*f.times;
    ++fired_;
    return f;
  }
  return std::nullopt;
}

std::vector<Fault> FaultBook::StuckBits(unsigned drive, FlashSpan span) const {
  std::vector<Fault> stuck;
  for (const Fault& f : faults_) {
    if (f.kind == FaultKind::kStuckBit && f.drive == drive && f.address &&
        span.Contains(*f.address)) {
      stuck.push_back(f);
    }
  }
  return stuck;
}

}  // namespace ririzuv::virtual_enclosure
