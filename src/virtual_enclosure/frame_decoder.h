// The controller's side of the sector-address protocol: it watches the LBA of every READ(10) and
// reassembles command frames from them. Decoding is independent of the host's frame builder so
// that a bug cannot hide by being the same on both sides.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace ririzuv::virtual_enclosure {

namespace lba {
inline constexpr uint32_t kReply = 17;
inline constexpr uint32_t kSeparator = 0x5FFF;
inline constexpr std::array<uint32_t, 4> kPreamble = {67, 113, 167, 223};
inline constexpr uint32_t kHeaderBase = 256;
inline constexpr uint32_t kCommandBase = 512;
inline constexpr uint32_t kPayloadBase = 768;
inline constexpr uint32_t kCrcBase = 1024;
}  // namespace lba

inline constexpr size_t kShortFrameBytes = 20;
inline constexpr size_t kLongFrameBytes = 148;
inline constexpr size_t kPayloadBytes = 128;

// A frame whose last CRC element arrived: the bytes in frame order, CRC included.
struct DecodedFrame {
  std::vector<uint8_t> bytes;  // 20 or 148 bytes
  bool crc_ok = false;

  bool long_frame() const { return bytes.size() == kLongFrameBytes; }
  std::array<uint8_t, 4> header() const { return {bytes[8], bytes[9], bytes[10], bytes[11]}; }
  std::array<uint8_t, 4> command() const { return {bytes[12], bytes[13], bytes[14], bytes[15]}; }
  // The 128 payload bytes of a long frame, empty for a short one.
  std::vector<uint8_t> payload() const;
};

// What one observed LBA did to the decoder.
enum class DecodeEvent {
  kNone,          // idle traffic, a separator, an OS re-read, or an element of a frame in progress
  kFrameStarted,  // the preamble was completed
  kFrameAbandoned,  // an LBA that does not fit the element expected next ended a frame early
  kFrameComplete,   // see LastFrame(): the CRC decides whether it is executed
};

uint32_t Crc32Ieee(const uint8_t* data, size_t size);

class FrameDecoder {
 public:
  // Feeds the LBA of one READ(10). When it returns kFrameComplete, LastFrame() holds the frame.
  DecodeEvent Observe(uint32_t lba);
  // A read of more than one sector. Protocol elements are single-sector reads, so this is disk
  // traffic (a partition scan, read-ahead): it never starts or carries a frame, and a frame it
  // interrupts is lost, as the controller cannot tell which of its sectors were meant.
  DecodeEvent ObserveDiskTraffic();

  const std::optional<DecodedFrame>& LastFrame() const { return last_frame_; }
  bool InFrame() const { return phase_ == Phase::kElements; }

 private:
  enum class Phase { kIdle, kPreamble, kElements };

  // The LBA range the next element must fall in, and its base.
  uint32_t ExpectedBase() const;
  size_t FrameSize() const { return long_frame_ ? kLongFrameBytes : kShortFrameBytes; }
  DecodeEvent StartOrIdle(uint32_t lba);

  Phase phase_ = Phase::kIdle;
  size_t preamble_index_ = 0;
  std::vector<uint8_t> bytes_;
  bool long_frame_ = false;
  std::optional<uint32_t> previous_lba_;  // cleared by a separator
  std::optional<DecodedFrame> last_frame_;
};

}  // namespace ririzuv::virtual_enclosure
