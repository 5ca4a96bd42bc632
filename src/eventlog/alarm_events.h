// Alarm events for the product kinds that mail them: the event's description text (the event
// line and a block of device information) and the hand-over to the mail side through
// MailEventNumber and bit 1 of MailRequest. Under product kind 4 nothing here has any effect.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "enclosure/enclosure_slot.h"
#include "eventlog/enclosure_snapshot.h"

namespace ririzuv::eventlog {

enum AlarmEvent : uint8_t {
  kHardDiskFail = 1,
  kRaidSystemFail = 2,  // an enclosure went missing at a detection
  kOverHeat = 3,
  kFanFail = 4,
};

// Bit of MailRequest asking the mail side to send the event in MailEventNumber.
inline constexpr uint8_t kMailRequestSendEvent = 0x02;
// The product kind that offers no mail and raises no alarm.
inline constexpr uint8_t kProductKindWithoutAlarms = 4;

// One requested alarm mail, as the mail side takes it.
struct AlarmMail {
  uint8_t event = 0;
  std::vector<std::string> description;
  friend bool operator==(const AlarmMail&, const AlarmMail&) = default;
};

// The event's first description line: "Device1 P0 Hard Disk Drive fail." and the like.
std::string AlarmEventLine(int event, int enclosure, int port);

class AlarmEvents {
 public:
  // `mail_request` is the process-wide MailRequest byte the mail worker watches.
  AlarmEvents(uint8_t product_kind, std::atomic<uint8_t>& mail_request)
      : product_kind_(product_kind), mail_request_(mail_request) {}

  // Words event `event` (1..4) for enclosure index `enclosure` and member port `port` (0 HDD1,
  // 1 HDD2) from `listed` (the current enclosure list) and asks for its mail.
  void RaiseAlarmEvent(int event, int enclosure, int port,
                       std::span<const EnclosureSnapshot> listed);

  // The fan and over-heat rule for enclosure `enclosure` of `listed`: raises event 4 and then 3
  // on a rising alarm bit, and takes the alarm byte as the last one seen.
  void CheckAlarmByte(int enclosure, std::span<const EnclosureSnapshot> listed);

  // Every alarm mail requested since the last call, oldest first. MailEventNumber and
  // EventDescription only hold the latest; two alarms raised in one pass would otherwise lose
  // the first before the mail worker looks.
  std::vector<AlarmMail> TakePendingMail();

  // Where a requested alarm mail goes when the program has a mail side: it gets the event
  // number and the description and raises MailRequest itself. Without one, MailEventNumber,
  // EventDescription and bit 1 of MailRequest are the hand-over.
  using MailSink = std::function<void(uint8_t event, const std::vector<std::string>& description)>;
  void set_mail_sink(MailSink sink) { mail_sink_ = std::move(sink); }
  // Reads DontSendMask from the notification settings at every event instead of the member.
  void set_dont_send_mask_source(std::function<uint8_t()> source) {
    dont_send_source_ = std::move(source);
  }

  uint8_t product_kind() const { return product_kind_; }

  // Read by the mail side on the main thread.
  std::vector<std::string> EventDescription;
  uint8_t MailEventNumber = 0;
  // Bit n-1 set: event n is neither described nor mailed (from the notification settings).
  uint8_t DontSendMask = 0;
  // The alarm byte of the enclosure evaluated last; 0 at start.
  uint8_t LastAlarmByte = 0;

 private:
  uint8_t product_kind_;
  std::atomic<uint8_t>& mail_request_;
  // The alarm byte each enclosure had when it was last evaluated: a rising bit is judged
  // against the same enclosure's previous byte, so a second enclosure without alarms does not
  // make the first one's standing alarm look new at every pass.
  std::array<uint8_t, kMaxSlots> last_alarm_{};
  std::vector<AlarmMail> pending_;
  MailSink mail_sink_;
  std::function<uint8_t()> dont_send_source_;
};

}  // namespace ririzuv::eventlog
