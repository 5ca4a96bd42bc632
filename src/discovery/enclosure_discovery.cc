/*
 * Turns the volume table and physical drives 0..9 into one detection run's tables.
 * ListDriveLetters must run first, since ScanDriveLetters resolves the letter_list_ it builds.
 * ProbeEnclosures sends two queries to each drive that opens. Each drive that answers as an
 * enclosure goes to RecordSlot, which reads its flash and model and fills records_[k] through the
 * member and fan decoders. periods_ keeps the last hybrid enclosure's values across runs.
 */
#include "discovery/enclosure_discovery.h"

#include <algorithm>

#include "device/flash_access.h"
#include "device/transport.h"
#include "enclosure/array_answer_decoder.h"
#include "enclosure/enclosure_info_decoder.h"
#include "enclosure/identification_image.h"
#include "enclosure/member_status_decoder.h"

namespace ririzuv {
namespace {

constexpr size_t kFlashTypeOffset = 149;
constexpr uint32_t kFlashHeaderLength = 256;

using namespace identification_offset;
constexpr size_t kInquiryIdentity = 8;  // vendor and start of product in the INQUIRY answer
constexpr size_t kInquiryIdentityWidth = 16;

// True when byte kNotEnclosureLow is 0 and kNotEnclosureHigh is 0x50 or 0x05; such a drive answers
// but never gets the identified bit.
bool IsNoEnclosureAnswer(const IdentificationBlock& b) {
  return b[kNotEnclosureLow] == 0 && (b[kNotEnclosureHigh] == 0x50 || b[kNotEnclosureHigh] == 0x05);
}

}  // namespace

// Holds references only, so all five referenced objects must outlive the discovery.
EnclosureDiscovery::EnclosureDiscovery(ControllerChannel& channel, FlashAccess& flash,
                                       const VolumeTable& volumes, EnclosureStatusTable& records,
                                       const std::atomic<uint8_t>& shutting_down)
    : channel_(channel),
      flash_(flash),
      volumes_(volumes),
      records_(records),
      shutting_down_(shutting_down) {}

// Stops at kMaxDriveLetters, so 30 volumes give 24 names.
int EnclosureDiscovery::ListDriveLetters() {
  letter_list_.clear();
  for (const Volume& v : volumes_.List()) {
    if (letter_list_.size() == kMaxDriveLetters) break;
    channel_.ui().ProcessPendingEvents();
    letter_list_.push_back(v.name);
  }
  return static_cast<int>(letter_list_.size());
}

int EnclosureDiscovery::CountPhysicalDrives() {
  int count = 0;
  for (unsigned k = 0; k < kMaxProbedDrives; ++k) {
    channel_.ui().ProcessPendingEvents();
    if (OpenDriveHandle(channel_.io(), k).valid()) ++count;
  }
  return count;
}

// A name that has left the fresh volume list since ListDriveLetters gets drive type 0xFF. 24 names
// give 20 records and one message.
void EnclosureDiscovery::ScanDriveLetters() {
  drive_letters_.clear();
  const std::vector<Volume> volumes = volumes_.List();
  for (size_t index = 0; index < letter_list_.size(); ++index) {
    if (index == kMaxDriveLetterRecords) {
      channel_.ui().ShowMessage("Drive Count Must less than 20.", "", MessageIcon::kError);
      break;
    }
    channel_.ui().ProcessPendingEvents();
    DriveLetterRecord record;
    record.letter = letter_list_[index];
    auto it = std::find_if(volumes.begin(), volumes.end(),
                           [&](const Volume& v) { return v.name == record.letter; });
    if (it == volumes.end()) {
      record.drive_type = 0xFF;  // gone since it was listed
    } else {
      record.drive_type = it->drive_type;
      record.disk_number = static_cast<uint8_t>(it->disk_number);
      record.starting_offset = it->start_offset;
      record.extent_length = it->length;
    }
    drive_letters_.push_back(record);
  }
}

// Returns i, the number of enclosures placed in slots. j counts drives that opened or are locked,
// and the loop ends when j reaches physical_drive_count_. With a count of 2 and drives 0 and 3
// present, the run stops after drive 3.
int EnclosureDiscovery::ProbeEnclosures(DetectionTables& tables,
                                        const std::optional<LockedEnclosure>& locked) {
  tables.found_list.clear();
  for (auto& block : tables.identification) block.fill(0);
  // While probing, the self-opening commands address the drive being probed.
  struct ProbingScope {
    std::atomic<uint8_t>& flag;
    explicit ProbingScope(std::atomic<uint8_t>& f) : flag(f) { flag = 1; }
    ~ProbingScope() { flag = 0; }
  } probing(channel_.selection().probing);
  probes_.fill(DriveProbe{});
  int i = 0;
  int j = 0;
  for (int k = 0; k < kMaxProbedDrives; ++k) {
    // Returns the enclosures found so far; the scope still clears the probing flag.
    if (shutting_down_.load()) return i;
    channel_.ui().ProcessPendingEvents();

    // Counts toward j even when all slots are taken.
    if (locked && locked->slot.drive() == k) {
      // Its flash is being programmed: no identification queries, but it stays listed.
      if (i < kMaxSlots) {
        tables.slots[i] = locked->slot;
        tables.identification[k] = locked->identification;
        tables.found_list.push_back(locked->slot.drive_word);
        ++i;
      }
      ++j;
      continue;
    }

    DriveProbe& probe = probes_[k];
    // An unopened drive keeps a default DriveProbe and does not count toward j.
    if (!OpenDriveHandle(channel_.io(), static_cast<unsigned>(k)).valid()) continue;
    probe.opened = true;

    uint32_t word = static_cast<uint32_t>(k);
    channel_.selection().probed_drive = k;
    IdentificationBlock& block = tables.identification[k];
    EnclosureSlot slot;
    // Both answers land in the same block; probe.failure keeps the first result that is not kDone.
    probe.failure = channel_.QueryControllerOn(k, query::kIdentify, block);
    if (probe.failure == ControllerResult::kDone) {
      probe.answered_identification = true;
      channel_.clock().SleepMs(kQueryGapMs);
      probe.failure = channel_.QueryControllerOn(k, query::kEnclosureInfo, block);
      if (probe.failure == ControllerResult::kDone) {
        // Copies the answer's raw revision bytes into the block's firmware revision field.
        std::copy_n(block.begin() + kRawRevision, kFirmwareRevisionWidth,
                    block.begin() + kFirmwareRevision);
        probe.no_enclosure = IsNoEnclosureAnswer(block);
        if (!probe.no_enclosure) {
          word |= kDriveWordIdentified;
          slot.bridge_kind = channel_.LastBridgeKind();
        }
      }
    }
    // Beyond kMaxSlots an enclosure is neither listed nor recorded, so records_[k] is not filled.
    if ((word & kDriveWordIdentified) && i < kMaxSlots) {
      slot.drive_word = word;
      RecordSlot(k, slot, block);
      tables.slots[i] = slot;
      tables.found_list.push_back(word);
      ++i;
    }
    // Counts every opened drive, enclosure or not.
    if (++j >= physical_drive_count_) break;
  }
  return i;
}

// On a failed flash read, flash_type stays 0 and flash_type_known stays false.
void EnclosureDiscovery::RecordSlot(int k, EnclosureSlot& slot, IdentificationBlock& block) {
  // Flash type: byte 149 of the flash's first 256 bytes.
  std::array<uint8_t, kFlashHeaderLength> header{};
  const FlashTarget probing{.probing = true, .probed_drive = k};
  if (flash_.ReadSPI(probing, 0, kFlashHeaderLength, header)) {
    slot.flash_type = header[kFlashTypeOffset];
    slot.flash_type_known = true;
  }

  // Model: the controller's own product name, else the bridge's INQUIRY identity.
  if (block[kProductName] != 0) {
    slot.model_from_controller = true;
    std::copy_n(block.begin() + kProductName, kEnclosureModelWidth,
                block.begin() + kEnclosureModel);
  } else {
    std::array<uint8_t, 36> inquiry{};
    const DriveHandle handle = OpenDriveHandle(channel_.io(), static_cast<unsigned>(k));
    if (InquiryDevice(handle, inquiry, &channel_.ui())) {
      // Stored in ATA byte order like every other text of the block.
      for (size_t n = 0; n < kInquiryIdentityWidth; ++n) {
        // n ^ 1 swaps byte pairs: n = 0 takes inquiry[9] and n = 1 takes inquiry[8]. A failed
        // INQUIRY leaves the model bytes as they were.
        block[kEnclosureModel + n] = inquiry[kInquiryIdentity + (n ^ 1)];
      }
      std::fill_n(block.begin() + kEnclosureModel + kInquiryIdentityWidth,
                  kEnclosureModelWidth - kInquiryIdentityWidth, ' ');
    }
  }

  const IdentificationImage image(block);
  // A clear kPortOrderHdd1First bit marks the ports swapped.
  slot.ports_swapped = (block[kPortOrder] & kPortOrderHdd1First) == 0;
  slot.hybrid = IsHybrid(image);

  FillFromMemberQuery(k, slot, block);
  FillFanAndSchedule(k, slot, block);
}

// A failed member query replaces the probe's failure and leaves record k untouched. Otherwise the
// member decode sets mode and disks, which the capacity decode needs. Only mirroring asks for the
// array answer, and if that query fails, capacity and progress keep their values.
void EnclosureDiscovery::FillFromMemberQuery(int k, EnclosureSlot& slot,
                                             const IdentificationBlock& block) {
  channel_.clock().SleepMs(kQueryGapMs);
  std::array<uint8_t, 512> answer{};
  const ControllerResult member = channel_.QueryControllerOn(k, query::kMemberInfo, answer);
  if (member != ControllerResult::kDone) {
    probes_[k].failure = member;  // the record keeps no fresh member status
    return;
  }
  EnclosureStatus& record = records_[k];
  const IdentificationImage image(block);
  const uint8_t activity =
      DecodeMemberStatusAtDetection(answer, image, static_cast<uint8_t>(k), record);
  if (activity != 0) slot.rebuild_at_detection = true;

  if (record.mode_code() == mode_code::kMirroring) {
    channel_.clock().SleepMs(kQueryGapMs);
    std::array<uint8_t, 512> array{};
    if (channel_.QueryControllerOn(k, query::kArrayInfo, array) == ControllerResult::kDone) {
      DecodeConfiguredCapacityAtDetection(image, ControllerAnswer(array), record);
    }
  } else {
    DecodeConfiguredCapacityAtDetection(image, std::nullopt, record);
  }
}

// Flags 0xB8 pass the 0xA0 test and give a 24-hour unit. Otherwise periods_ stays as it was.
void EnclosureDiscovery::FillFanAndSchedule(int k, const EnclosureSlot& slot,
                                            const IdentificationBlock& block) {
  DecodeEnclosureInfoAtDetection(IdentificationImage(block), records_[k]);
  if (slot.hybrid && (block[kScheduleFlags] & 0xE0) == 0xA0) {
    periods_.unit_hours = block[kScheduleFlags] & 0x1F;
    for (size_t n = 0; n < kPeriodValues.size(); ++n) periods_.values[n] = block[kPeriodValues[n]];
  }
}

void EnclosureDiscovery::DetectEnclosures(DetectionTables& tables,
                                          const std::optional<LockedEnclosure>& locked) {
  ScanDriveLetters();
  tables.count = ProbeEnclosures(tables, locked);
  if (tables.count == 0) tables.count = ProbeEnclosures(tables, locked);
}

}  // namespace ririzuv
