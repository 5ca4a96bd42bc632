// The SMART buffers the program keeps for the enclosures it shows: per enclosure and member
// disk the READ DATA and READ THRESHOLDS blocks and the IDENTIFY word 106 code. Plain data; the
// fetch fills it, the page, the CLI and the dump files read it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace ririzuv {

inline constexpr size_t kSmartBlockSize = 512;
// The selection offers two enclosures ("Device1", "Device2"); the fetch never looks past them,
// so a discovery that lists more cannot write beyond these buffers.
inline constexpr int kSmartEnclosures = 2;
inline constexpr int kSmartDisks = 2;

// Word 106 codes that are not the word itself (bit 15 set).
namespace word106_code {
inline constexpr uint32_t kDiskAbsent = 0xFFFF;
inline constexpr uint32_t kChunkFetchFailed = 0xFFFE;
inline constexpr uint32_t kIdentifyFailed = 0xFFF7;
}  // namespace word106_code

using SmartBlock = std::array<uint8_t, kSmartBlockSize>;

struct SmartStore {
  // One 2048-byte area each, in the order e0d0, e0d1, e1d0, e1d1: a dump of an enclosure's two
  // disks is one contiguous 1024-byte run.
  std::array<uint8_t, kSmartEnclosures * kSmartDisks * kSmartBlockSize> data{};
  std::array<uint8_t, kSmartEnclosures * kSmartDisks * kSmartBlockSize> thresholds{};
  std::array<std::array<uint32_t, kSmartDisks>, kSmartEnclosures> word106{};

  static constexpr size_t Offset(int enclosure, int disk) {
    return static_cast<size_t>(enclosure * kSmartDisks + disk) * kSmartBlockSize;
  }
  std::span<uint8_t, kSmartBlockSize> Data(int e, int d) {
    return std::span<uint8_t, kSmartBlockSize>(data.data() + Offset(e, d), kSmartBlockSize);
  }
  std::span<const uint8_t, kSmartBlockSize> Data(int e, int d) const {
    return std::span<const uint8_t, kSmartBlockSize>(data.data() + Offset(e, d), kSmartBlockSize);
  }
  std::span<uint8_t, kSmartBlockSize> Thresholds(int e, int d) {
    return std::span<uint8_t, kSmartBlockSize>(thresholds.data() + Offset(e, d), kSmartBlockSize);
  }
  std::span<const uint8_t, kSmartBlockSize> Thresholds(int e, int d) const {
    return std::span<const uint8_t, kSmartBlockSize>(thresholds.data() + Offset(e, d),
                                                     kSmartBlockSize);
  }
  // Both disks of enclosure `e`, as the dump files hold them.
  std::span<const uint8_t> EnclosureData(int e) const {
    return std::span<const uint8_t>(data).subspan(Offset(e, 0), kSmartDisks * kSmartBlockSize);
  }
  std::span<const uint8_t> EnclosureThresholds(int e) const {
    return std::span<const uint8_t>(thresholds)
        .subspan(Offset(e, 0), kSmartDisks * kSmartBlockSize);
  }
};

}  // namespace ririzuv
