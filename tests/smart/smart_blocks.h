// SMART READ DATA and READ THRESHOLDS blocks built the way a disk lays them out, for tests.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "smart/smart_rating.h"
#include "smart/smart_store.h"

namespace ririzuv::testing {

struct Attribute {
  uint8_t id;
  uint8_t value;
  uint8_t worst;
  uint64_t raw;
  uint8_t threshold;
};

struct SmartBlocks {
  SmartBlock data{};
  SmartBlock thresholds{};

  SmartBlocks() {
    data[0] = thresholds[0] = 0x10;  // structure revision
  }
  SmartBlocks(std::initializer_list<Attribute> list) : SmartBlocks() {
    for (const Attribute& a : list) Add(a);
  }
  // The next free entry, or entry `k` when given.
  SmartBlocks& Add(const Attribute& a, int k = -1) {
    if (k < 0) k = count_++;
    const size_t at = kSmartFirstEntry + static_cast<size_t>(k) * kSmartEntrySize;
    data[at] = a.id;
    data[at + 1] = 0x33;  // flags: pre-failure, online
    data[at + 3] = a.value;
    data[at + 4] = a.worst;
    for (int i = 0; i < 6; ++i) data[at + 5 + i] = static_cast<uint8_t>(a.raw >> (8 * i));
    thresholds[at] = a.id;
    thresholds[at + 1] = a.threshold;
    return *this;
  }
  SmartReport Rate(uint32_t word106 = 0x4000) const { return RateSmart(data, thresholds, word106); }

 private:
  int count_ = 0;
};

// A healthy 2 TB desktop disk, two years in service.
inline SmartBlocks HealthyDisk() {
  return {{0x01, 200, 200, 0, 51},  {0x03, 172, 170, 4375, 21}, {0x04, 100, 100, 212, 0},
          {0x05, 200, 200, 0, 140}, {0x07, 200, 200, 0, 0},     {0x09, 78, 78, 16390, 0},
          {0x0A, 100, 253, 0, 0},   {0x0B, 100, 253, 0, 0},     {0x0C, 100, 100, 209, 0},
          {0xC0, 200, 200, 131, 0}, {0xC1, 198, 198, 8392, 0},  {0xC2, 112, 104, 35, 0},
          {0xC4, 200, 200, 0, 0},   {0xC5, 200, 200, 0, 0},     {0xC6, 100, 253, 0, 0},
          {0xC7, 200, 200, 0, 0}};
}

// The same disk with eight sectors waiting to be reallocated.
inline SmartBlocks PendingSectorsDisk() {
  SmartBlocks b = HealthyDisk();
  b.Add({0xC5, 200, 200, 8, 0}, 13);
  return b;
}

// Reallocated sectors have worn the disk's reserve below its threshold.
inline SmartBlocks FailingDisk() {
  SmartBlocks b = HealthyDisk();
  b.Add({0x05, 30, 30, 1930, 36}, 3);
  return b;
}

}  // namespace ririzuv::testing
