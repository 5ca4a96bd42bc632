/*
 * Reassembles command frames from the LBAs of single-sector reads. Four preamble LBAs start a
 * frame, and each later element encodes one byte as its offset from a base that depends on how
 * many bytes are already held. The last four bytes are a big-endian CRC-32 of everything before
 * them. Observe advances a three-phase state machine, ObserveDiskTraffic drops any frame in
 * progress, and a finished frame is kept in last_frame_ with its CRC verdict.
 */
#include "virtual_enclosure/frame_decoder.h"

#include <zlib.h>

namespace ririzuv::virtual_enclosure {
namespace {

constexpr size_t kPreambleBytes = 8;
constexpr size_t kHeaderEnd = 12;
constexpr size_t kCommandEnd = 16;
constexpr uint8_t kLongFrameClass = 0x01;

}  // namespace

std::vector<uint8_t> DecodedFrame::payload() const {
  if (!long_frame()) return {};
  return std::vector<uint8_t>(bytes.begin() + kCommandEnd,
                              bytes.begin() + kCommandEnd + kPayloadBytes);
}

uint32_t Crc32Ieee(const uint8_t* data, size_t size) {
  // Uses zlib's CRC-32, seeded with zlib's own initial value.
  return static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), data, static_cast<uInt>(size)));
}

// Bytes 8-11 come from LBAs 256-511, bytes 12-15 from 512-767, a long frame's 128 payload bytes
// from 768-1023, and the CRC from 1024-1279. For example, with 12 bytes held, LBA 517 adds byte 5.
uint32_t FrameDecoder::ExpectedBase() const {
  const size_t n = bytes_.size();
  if (n < kHeaderEnd) return lba::kHeaderBase;
  if (n < kCommandEnd) return lba::kCommandBase;
  if (long_frame_ && n < kCommandEnd + kPayloadBytes) return lba::kPayloadBase;
  return lba::kCrcBase;
}

// Only the first preamble LBA can begin a frame, so a mismatching LBA restarts matching from
// itself rather than from nothing.
DecodeEvent FrameDecoder::StartOrIdle(uint32_t lba) {
  if (lba == lba::kPreamble[0]) {
    phase_ = Phase::kPreamble;
    preamble_index_ = 1;
  } else {
    phase_ = Phase::kIdle;
    preamble_index_ = 0;
  }
  return DecodeEvent::kNone;
}

DecodeEvent FrameDecoder::ObserveDiskTraffic() {
  // Only an element phase counts as abandoned; a partial preamble is dropped silently.
  const bool in_frame = phase_ == Phase::kElements;
  previous_lba_.reset();
  bytes_.clear();
  phase_ = Phase::kIdle;
  preamble_index_ = 0;
  return in_frame ? DecodeEvent::kFrameAbandoned : DecodeEvent::kNone;
}

DecodeEvent FrameDecoder::Observe(uint32_t lba) {
  if (lba == lba::kSeparator) {
    // Separates two equal elements; it carries nothing itself.
    previous_lba_.reset();
    return DecodeEvent::kNone;
  }
  // The operating system may read a sector twice; without a separator in between the controller
  // cannot tell that from one element, so it counts once.
  if (previous_lba_ == lba) return DecodeEvent::kNone;
  previous_lba_ = lba;

  switch (phase_) {
    case Phase::kIdle:
      return StartOrIdle(lba);
    case Phase::kPreamble:
      if (lba != lba::kPreamble[preamble_index_]) return StartOrIdle(lba);
      if (++preamble_index_ < lba::kPreamble.size()) return DecodeEvent::kNone;
      phase_ = Phase::kElements;
      long_frame_ = false;
      bytes_.clear();
      // The low two bytes of each preamble word, low byte first, become frame bytes 0-7, so the
      // CRC covers the preamble too.
      for (uint32_t word : lba::kPreamble) {
        bytes_.push_back(static_cast<uint8_t>(word));
        bytes_.push_back(static_cast<uint8_t>(word >> 8));
      }
      return DecodeEvent::kFrameStarted;
    case Phase::kElements:
      break;
  }

  const uint32_t base = ExpectedBase();
  // An out-of-range LBA ends the frame, but it may itself be the first preamble LBA of the next
  // frame.
  if (lba < base || lba > base + 0xFF) {
    bytes_.clear();
    StartOrIdle(lba);
    return DecodeEvent::kFrameAbandoned;
  }
  bytes_.push_back(static_cast<uint8_t>(lba - base));
  // Byte 8 is the frame class: 0x01 makes the frame 148 bytes, and any other value makes it 20.
  if (bytes_.size() == kPreambleBytes + 1) long_frame_ = bytes_.back() == kLongFrameClass;
  if (bytes_.size() < FrameSize()) return DecodeEvent::kNone;

  DecodedFrame frame;
  frame.bytes = std::move(bytes_);
  bytes_.clear();
  // The CRC is checked over every byte before the last four.
  const size_t crc_at = frame.bytes.size() - 4;
  const uint32_t stored = (uint32_t{frame.bytes[crc_at]} << 24) |
                          (uint32_t{frame.bytes[crc_at + 1]} << 16) |
                          (uint32_t{frame.bytes[crc_at + 2]} << 8) | frame.bytes[crc_at + 3];
  frame.crc_ok = stored == Crc32Ieee(frame.bytes.data(), crc_at);
  last_frame_ = std::move(frame);
  phase_ = Phase::kIdle;
  preamble_index_ = 0;
  return DecodeEvent::kFrameComplete;
}

}  // namespace ririzuv::virtual_enclosure
