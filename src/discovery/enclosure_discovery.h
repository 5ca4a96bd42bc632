// Finds the enclosures among physical drives 0..9: asks each drive's controller the two
// identification queries, and for each one that answers as an enclosure records its slot, flash
// type, model, port order and the first filling of its status record. Also keeps the table of
// volumes ("drive letters") with the disk each lies on.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <optional>
#include <vector>

#include "device/controller_channel.h"
#include "enclosure/enclosure_slot.h"
#include "enclosure/enclosure_status.h"
#include "platform/volume_table.h"

namespace ririzuv {

class FlashAccess;

// An enclosure held by firmware maintenance: it keeps its place in the list but is not probed
// while its flash is being programmed. Recognised by its stored drive word.
struct LockedEnclosure {
  EnclosureSlot slot;
  IdentificationBlock identification{};
};

// How one drive's queries went in the last probe, so a one-shot command can say why a drive is
// missing or stale rather than leave it out in silence.
struct DriveProbe {
  bool opened = false;
  bool answered_identification = false;  // the first identification query came back
  bool no_enclosure = false;             // the controller said it is no enclosure
  // The first query that failed (identification, enclosure or member information), or kDone.
  ControllerResult failure = ControllerResult::kDone;
};

class EnclosureDiscovery {
 public:
  EnclosureDiscovery(ControllerChannel& channel, FlashAccess& flash, const VolumeTable& volumes,
                     EnclosureStatusTable& records, const std::atomic<uint8_t>& shutting_down);

  // Number of volumes present (at most 24).
  int ListDriveLetters();
  // Number of physical drives 0..9 that can be opened.
  int CountPhysicalDrives();
  // Fills the drive-letter table (at most 20 records; more gives one message).
  void ScanDriveLetters();
  // Probes drives 0..9 into `tables`; returns the number of enclosures found.
  int ProbeEnclosures(DetectionTables& tables, const std::optional<LockedEnclosure>& locked);
  // One detection run: scan the volumes, probe, and probe once more when nothing answered.
  void DetectEnclosures(DetectionTables& tables, const std::optional<LockedEnclosure>& locked);

  // The physical-drive count taken at start-up bounds how many drives a run visits.
  void set_physical_drive_count(int count) { physical_drive_count_ = count; }
  const std::vector<DriveLetterRecord>& drive_letters() const { return drive_letters_; }
  const std::array<DriveProbe, kMaxProbedDrives>& probes() const { return probes_; }
  const std::vector<std::string>& letter_list() const { return letter_list_; }
  const SchedulePeriods& periods() const { return periods_; }
  // Hybrid enclosures' periods are only taken when they carry them; tests may preset them.
  void set_periods(const SchedulePeriods& periods) { periods_ = periods; }

 private:
  void RecordSlot(int k, EnclosureSlot& slot, IdentificationBlock& block);
  void FillFromMemberQuery(int k, EnclosureSlot& slot, const IdentificationBlock& block);
  void FillFanAndSchedule(int k, const EnclosureSlot& slot, const IdentificationBlock& block);

  ControllerChannel& channel_;
  FlashAccess& flash_;
  const VolumeTable& volumes_;
  EnclosureStatusTable& records_;
  const std::atomic<uint8_t>& shutting_down_;
  int physical_drive_count_ = kMaxProbedDrives;
  std::vector<std::string> letter_list_;
  std::vector<DriveLetterRecord> drive_letters_;
  SchedulePeriods periods_;
  std::array<DriveProbe, kMaxProbedDrives> probes_{};
};

}  // namespace ririzuv
