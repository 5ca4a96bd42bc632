#include "enclosure/array_answer_decoder.h"

#include <algorithm>
#include <span>

#include "enclosure/byte_fields.h"

namespace ririzuv {
namespace {

uint64_t TotalOf(ControllerAnswer answer) {
  return ReadBe(std::span(answer).subspan(array_answer::kTotal), array_answer::kTotalWidth);
}

// The smaller disk compares by the full stored 48 bits, not the 40 that texts read.
uint64_t StoredCapacity48(const EnclosureStatus& record, size_t offset) {
  return ReadLe(std::span(record.bytes).subspan(offset), status_offset::kCapacityWidth);
}

}  // namespace

uint8_t RebuildPercentOf(ControllerAnswer answer) {
  const uint64_t done =
      ReadBe(std::span(answer).subspan(array_answer::kDone), array_answer::kDoneWidth);
  return RebuildPercent(done, TotalOf(answer));
}

bool DecodeRebuildProgress(ControllerAnswer answer, EnclosureStatus& record) {
  if (answer[array_answer::kRebuildState] != array_answer::kRebuilding) return false;
  record.set_progress(RebuildPercentOf(answer));
  return true;
}

void DecodeConfiguredCapacityAtDetection(IdentificationImage identification,
                                         std::optional<ControllerAnswer> array_answer,
                                         EnclosureStatus& record) {
  if (record.mode_code() == mode_code::kMirroring) {
    if (!array_answer) return;
    record.set_configured_capacity(TotalOf(*array_answer));
    const bool rebuilding = (record.activity_flags() & activity_flag::kRunningMask) != 0;
    record.set_progress(rebuilding ? RebuildPercentOf(*array_answer) : 0);
    return;
  }
  if (HasProductName(identification)) {
    // Taken as the controller states it, all six bytes.
    std::ranges::copy(identification.subspan<identification_offset::kProductCapacity,
                                             identification_offset::kProductCapacityWidth>(),
                      record.bytes.begin() + status_offset::kConfiguredCapacity);
    return;
  }
  const uint64_t hdd1 = StoredCapacity48(record, status_offset::kHdd1Capacity);
  const uint64_t hdd2 = StoredCapacity48(record, status_offset::kHdd2Capacity);
  if (record.mode_code() == mode_code::kJbod) {
    // A JBOD spans its disks one after the other: its size is their sum, not twice the smaller
    // (which reads 0 MB as soon as one disk is missing). Disks not there add nothing.
    uint64_t sum = 0;
    if (record.disk_state(Disk::kHdd1) != DiskState::kAbsent) sum += hdd1;
    if (record.disk_state(Disk::kHdd2) != DiskState::kAbsent) sum += hdd2;
    record.set_configured_capacity(sum);
    return;
  }
  record.set_configured_capacity(std::min(hdd1, hdd2) * 2);
}

}  // namespace ririzuv
