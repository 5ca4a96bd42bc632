/*
 * Builds the text of an alarm mail from the current enclosure list and hands it on, either
 * directly to a registered sink or by queueing it and raising a bit in the shared MailRequest
 * byte. CheckAlarmByte turns rising fan and over-heat bits into calls of RaiseAlarmEvent, keeping
 * the last alarm byte per enclosure slot so that only changes fire.
 */
#include "eventlog/alarm_events.h"

#include <algorithm>

#include "enclosure/firmware_revision.h"
#include "enclosure/status_texts.h"

namespace ririzuv::eventlog {
namespace {

// Caps the queue when nothing calls TakePendingMail; the oldest mail is dropped first.
constexpr size_t kMaxPendingMail = 16;

std::string Sectors(uint64_t sectors) {
  return CapacityText(sectors) + "(" + std::to_string(sectors) + " Sectors)";
}

// The revision as event texts show it: the 8 characters when all are printable, otherwise the
// six raw bytes in hexadecimal.
std::string EventRevision(IdentificationImage image) {
  const auto raw = image.subspan<identification_offset::kFirmwareRevision,
                                 identification_offset::kFirmwareRevisionWidth>();
  // Same printable test as FirmwareRevisionText: unprintable bytes give the twelve-digit hex form
  // here instead of "dddddd.x".
  if (std::ranges::all_of(raw, [](uint8_t b) { return b >= 0x20; })) {
    return FirmwareRevisionText(image);
  }
  return FirmwareRevisionEventText(image);
}

void AddDisk(Disk disk, int event, const EnclosureStatus& r, std::vector<std::string>& out) {
  const std::string name = disk == Disk::kHdd1 ? "HDD1" : "HDD2";
  const DiskState state = r.disk_state(disk);
  switch (state) {
    case DiskState::kAbsent:
      out.push_back("  " + name + " is absent. ");
      break;
    case DiskState::kPresent:
      out.push_back("  " + name + " is present.(SATA" +
                    std::string(LinkSpeedText(r.link_speed(disk))) + ")");
      break;
    case DiskState::kFailed:
      out.push_back("  " + name + " was failed, Capacity too small.");
      break;
    case DiskState::kInserted:
      out.push_back(name + " was inserted.");
      break;
    case DiskState::kNone:
      break;
  }
  // A hard-disk failure lists model, serial and capacity for both disks whatever their state, so
  // an absent disk shows the identity the record still holds.
  if (event == kHardDiskFail || state == DiskState::kPresent || state == DiskState::kFailed) {
    out.push_back("    Model no.: " + DiskText(r.model(disk), DiskTextKind::kModel));
    out.push_back("    Serial no.: \"" + DiskText(r.serial(disk), DiskTextKind::kSerial) + "\"");
    out.push_back("    Capacity : " + Sectors(r.capacity(disk)));
  }
}

}  // namespace

std::string AlarmEventLine(int event, int enclosure, int port) {
  const std::string device = "Device" + std::to_string(enclosure + 1);
  switch (event) {
    case kHardDiskFail:
      return device + " P" + std::to_string(port) + " Hard Disk Drive fail.";
    case kRaidSystemFail:
      return device + " RAID system fail.";
    case kOverHeat:
      return device + " over heat.";
    case kFanFail:
      return device + " fan fail.";
    default:
      return {};
  }
}

void AlarmEvents::RaiseAlarmEvent(int event, int enclosure, int port,
                                  std::span<const EnclosureSnapshot> listed) {
  if (product_kind_ == kProductKindWithoutAlarms) return;
  if (event < kHardDiskFail || event > kFanFail) return;
  // Cleared before the mask check, so a masked event leaves EventDescription empty and nothing is
  // queued.
  EventDescription.clear();
  if (dont_send_source_) DontSendMask = dont_send_source_();
  // Event n maps to bit n-1: a fan failure (4) is suppressed by 0x08.
  if (DontSendMask & (1u << (event - 1))) return;
  // An out-of-range enclosure leaves the description empty, yet the mail is still requested with
  // just the event number.
  if (!listed.empty() && enclosure >= 0 && static_cast<size_t>(enclosure) < listed.size()) {
    const EnclosureSnapshot& e = listed[static_cast<size_t>(enclosure)];
    const IdentificationImage image(e.identification);
    const EnclosureStatus& r = e.record;
    auto& out = EventDescription;
    out.push_back(AlarmEventLine(event, enclosure, port));
    out.push_back("Device" + std::to_string(enclosure + 1) + " information :");
    out.push_back("Model# " + DiskText(image.subspan<identification_offset::kEnclosureModel,
                                                     identification_offset::kEnclosureModelWidth>(),
                                       DiskTextKind::kModel));
    out.push_back(std::string(ModeName(r.mode_code())) + ", F/W Rev. " + EventRevision(image));
    out.push_back("Configured Capacity : " + Sectors(r.configured_capacity()));
    for (Disk disk : kDisks) AddDisk(disk, event, r, out);
  }
  MailEventNumber = static_cast<uint8_t>(event);
  // With a sink the mail goes out at once, and neither MailRequest nor the queue is touched.
  if (mail_sink_) {
    mail_sink_(MailEventNumber, EventDescription);
    return;
  }
  // On std::atomic, |= is an atomic fetch-or, so the bit is set in one step without disturbing
  // other bits.
  mail_request_ |= kMailRequestSendEvent;
  // Nobody may be taking them (no mail side in this program): keep the newest only.
  if (pending_.size() >= kMaxPendingMail) pending_.erase(pending_.begin());
  pending_.push_back({MailEventNumber, EventDescription});
}

void AlarmEvents::CheckAlarmByte(int enclosure, std::span<const EnclosureSnapshot> listed) {
  if (enclosure < 0 || static_cast<size_t>(enclosure) >= listed.size()) return;
  const EnclosureStatus& r = listed[static_cast<size_t>(enclosure)].record;
  const uint8_t alarm = r.alarm();
  if (r.extended_kind() != kExtendedKindAlarms ||
      (alarm & alarm_byte::kReportsFanMask) != alarm_byte::kReportsFan) {
    return;
  }
  // A bit counts as new only if this enclosure's previous byte lacked it; a standing alarm raises
  // nothing on later passes.
  const uint8_t before = last_alarm_[static_cast<size_t>(enclosure) % kMaxSlots];
  if ((alarm & alarm_byte::kFanFail) && !(before & alarm_byte::kFanFail)) {
    // Fan fail is raised before over-heat; each call rewrites EventDescription, so without a sink
    // only the queue keeps both.
    RaiseAlarmEvent(kFanFail, enclosure, 0, listed);
  }
  if ((alarm & alarm_byte::kOverHeat) && !(before & alarm_byte::kOverHeat)) {
    RaiseAlarmEvent(kOverHeat, enclosure, 0, listed);
  }
  // Stored after the checks so that the comparisons above use the previous pass's byte.
  last_alarm_[static_cast<size_t>(enclosure) % kMaxSlots] = alarm;
  LastAlarmByte = alarm;
}

std::vector<AlarmMail> AlarmEvents::TakePendingMail() {
  std::vector<AlarmMail> out;
  // Swapping leaves pending_ empty and hands the caller the mails oldest first.
  out.swap(pending_);
  return out;
}

}  // namespace ririzuv::eventlog
