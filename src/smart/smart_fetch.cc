/*
 * Reads SMART data or thresholds for up to kSmartEnclosures enclosures, two member disks each,
 * through the controller channel into SmartStore. SmartFetchTargets turns the detection tables and
 * member flags into targets. RunPass walks those targets and zeroes the block of each absent disk;
 * FetchDisk issues the ATA command and pulls four 128-byte chunks through FetchChunk. drive_ is
 * set per enclosure before any channel call. reply_ is overwritten by every call, so EchoIs and
 * EchoCode always look at the latest reply. On a READ DATA pass, ReadWord106 runs IDENTIFY first
 * and stores word 106 or a code with bit 15 set.
 */
#include "smart/smart_fetch.h"

#include <algorithm>

namespace ririzuv {
namespace {

constexpr uint8_t kOpAtaIssue = 0xB1;
constexpr uint8_t kOpAtaFetch = 0xB2;
// Offsets in reply_ where the controller echoes the opcode and ATA command it answered, and where
// chunk data begins.
constexpr size_t kEchoOpcode = 76;
constexpr size_t kEchoAta = 77;
constexpr size_t kReplyData = 80;
constexpr size_t kChunkSize = 128;
constexpr int kChunks = 4;
// Word 106 sits at byte 212 (106 × 2), which lies inside the second chunk.
constexpr int kWord106Chunk = 2;  // bytes 128-255
// The word is stored low byte first at 212 and high byte at 213.
constexpr size_t kWord106Offset = 212;

constexpr uint8_t kHdd1Present = 0x02;
constexpr uint8_t kHdd2Present = 0x20;

}  // namespace

std::vector<SmartFetchTarget> SmartFetchTargets(
    const DetectionTables& tables, const std::function<uint8_t(int drive)>& member_flags) {
  std::vector<SmartFetchTarget> targets;
  // Capped so that the enclosure index never goes past SmartStore's buffers.
  for (int i = 0; i < std::min(tables.count, kSmartEnclosures); ++i) {
    const EnclosureSlot& slot = tables.slots[i];
    // member_flags is called once per enclosure, with that enclosure's drive.
    const uint8_t flags = member_flags(slot.drive());
    targets.push_back({slot.drive(),
                       slot.ports_swapped,
                       {(flags & kHdd1Present) != 0, (flags & kHdd2Present) != 0}});
  }
  return targets;
}

bool SmartFetcher::EchoIs(uint8_t opcode, uint8_t ata) const {
  return reply_[kEchoOpcode] == opcode && reply_[kEchoAta] == ata;
}

uint32_t SmartFetcher::EchoCode() const {
  // Opcode in the high byte and ATA command in the low byte. For example, an echo of 0xB2/0x10
  // gives 0xB210, whose bit 15 makes RateSmart treat it as a code.
  return (uint32_t{reply_[kEchoOpcode]} << 8) | reply_[kEchoAta];
}

SmartPassResult SmartFetcher::RunPass(uint8_t feature, std::span<const SmartFetchTarget> targets) {
  SmartPassResult result;
  const size_t count = std::min(targets.size(), static_cast<size_t>(kSmartEnclosures));
  for (size_t e = 0; e < count; ++e) {
    const SmartFetchTarget& t = targets[e];
    drive_ = t.drive;
    for (int d = 0; d < kSmartDisks; ++d) {
      // With swapped ports, disk 0 is read on port 1 and disk 1 on port 0.
      const uint8_t port = static_cast<uint8_t>(t.ports_swapped ? 1 - d : d);
      if (!t.present[d]) {
        // An absent disk gets a zeroed block, so LeadingAttributeCount finds no rows. Its word 106
        // is set to kDiskAbsent on either pass.
        auto block = feature == kSmartReadData ? store_.Data(static_cast<int>(e), d)
                                               : store_.Thresholds(static_cast<int>(e), d);
        std::fill(block.begin(), block.end(), 0);
        store_.word106[e][d] = word106_code::kDiskAbsent;
        continue;
      }
      FetchDisk(feature, static_cast<int>(e), d, port, result);
    }
  }
  return result;
}

void SmartFetcher::FetchDisk(uint8_t feature, int e, int d, uint8_t port, SmartPassResult& result) {
  // IDENTIFY is issued and all its chunks fetched before the SMART command, so the relay's held
  // result is the SMART one when its chunks are fetched.
  if (feature == kSmartReadData) store_.word106[e][d] = ReadWord106(port, result);

  bool issued = false;
  // Up to kSmartAttempts issues; every try counts as a command. A try fails on an error status or
  // on a reply that echoes another request.
  for (int attempt = 0; attempt < kSmartAttempts && !issued; ++attempt) {
    ++result.commands;
    issued = Succeeded(channel_.IssueAtaCommandOn(drive_, feature, port, reply_)) &&
             EchoIs(kOpAtaIssue, feature);
  }
  if (!issued) {
    result.ok = false;  // older data stays in place
    return;
  }
  auto block = feature == kSmartReadData ? store_.Data(e, d) : store_.Thresholds(e, d);
  // Chunk n fills block bytes (n-1)*128 onward, so 1..4 cover 0..511. A failed chunk marks the
  // pass not ok, but the remaining chunks are still tried, and the failed chunk's bytes keep their
  // older contents.
  for (int chunk = 1; chunk <= kChunks; ++chunk) {
    ControllerResult last{};
    auto out = block.subspan((chunk - 1) * kChunkSize).first<kChunkSize>();
    if (!FetchChunk(feature, port, static_cast<uint8_t>(chunk), out, last, result)) {
      result.ok = false;
    }
  }
}

uint32_t SmartFetcher::ReadWord106(uint8_t port, SmartPassResult& result) {
  std::array<uint8_t, kSmartBlockSize> identify;
  // Filled with 0xFF, so failed chunks other than chunk 2 cannot affect the result.
  identify.fill(0xFF);
  ++result.commands;
  if (!Succeeded(channel_.IssueAtaCommandOn(drive_, kAtaIdentifyDevice, port, reply_))) {
    return word106_code::kIdentifyFailed;
  }
  // The command went through, but the reply answered something else; the echoed pair becomes the
  // code.
  if (!EchoIs(kOpAtaIssue, kAtaIdentifyDevice)) return EchoCode();
  std::optional<uint32_t> code;
  for (int chunk = 1; chunk <= kChunks; ++chunk) {
    ControllerResult last{};
    auto out = std::span<uint8_t, kSmartBlockSize>(identify)
                   .subspan((chunk - 1) * kChunkSize)
                   .first<kChunkSize>();
    if (FetchChunk(kAtaIdentifyDevice, port, static_cast<uint8_t>(chunk), out, last, result)) {
      continue;
    }
    // Only a failure of the chunk holding word 106 matters. If the last reply had a successful
    // status but the wrong echo, the code is that echo; otherwise it is kChunkFetchFailed.
    if (chunk == kWord106Chunk) {
      code = Succeeded(last) ? EchoCode() : word106_code::kChunkFetchFailed;
    }
  }
  if (code) return *code;
  // Bytes 0x03, 0x60 give 0x6003.
  return identify[kWord106Offset] | (uint32_t{identify[kWord106Offset + 1]} << 8);
}

bool SmartFetcher::FetchChunk(uint8_t ata, uint8_t port, uint8_t chunk, std::span<uint8_t, 128> out,
                              ControllerResult& last, SmartPassResult& result) {
  for (int attempt = 0; attempt < kSmartAttempts; ++attempt) {
    ++result.commands;
    last = channel_.FetchAtaDataOn(drive_, ata, port, chunk, reply_);
    // A reply that answers another request (a stale one, or the controller's own) is no data.
    if (Succeeded(last) && EchoIs(kOpAtaFetch, ata)) {
      // Chunk data is taken from offset 80 of the reply, 128 bytes.
      std::copy_n(reply_.begin() + kReplyData, kChunkSize, out.begin());
      return true;
    }
  }
  return false;
}

}  // namespace ririzuv
