// The daily log: after every status poll one log pass compares what the poll found with what was
// logged before and appends the start banner, device-change lines, information blocks, member
// changes, rebuild and scan progress and bad-sector reports to the day's lines, then rewrites the
// day's file (yymmdd.log) when anything changed. The hard-disk and alarm events are raised here.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "enclosure/enclosure_slot.h"
#include "eventlog/alarm_events.h"
#include "eventlog/device_changes.h"
#include "eventlog/enclosure_snapshot.h"
#include "eventlog/log_store.h"

namespace ririzuv::eventlog {

// How dates and time stamps are written: the file name's date (yymmdd) and the general
// date-time text, both in local time.
struct LogCalendar {
  std::function<std::string(std::chrono::system_clock::time_point)> file_date;
  std::function<std::string(std::chrono::system_clock::time_point)> stamp;
};
// The user's local time and LC_TIME settings.
LogCalendar LocalLogCalendar();

// What one pass looks at, copied from the monitor.
struct LogPassInput {
  std::span<const EnclosureSnapshot> enclosures;  // the current list, in slot order
  bool first_pass = false;                        // start-up: the banner is due
  std::chrono::system_clock::time_point now;
};

inline constexpr uint8_t kNoProgress = 0xFF;
inline constexpr int kLoggedEnclosures = kMaxSlots;

class LogWriter {
 public:
  // `title` opens the start banner ("RIRI ZUV v..." + " has started from " + time stamp).
  LogWriter(LogStore& store, LogCalendar calendar, std::string title, DeviceChanges& changes,
            AlarmEvents& alarms);

  // One pass; bit i of `changed_mask` means enclosure i answered the poll (or start-up marked
  // it).
  void WriteLogPass(uint8_t changed_mask, const LogPassInput& input);

  // Only the process that owns the log folder writes files; the others keep the lines in memory
  // and say why once (`reason`).
  void set_may_write(bool may_write, std::string reason = {}) {
    may_write_ = may_write;
    may_not_write_reason_ = std::move(reason);
  }
  // Told once per run of failed saves (not at every pass), and once when files may not be
  // written at all.
  void set_on_save_problem(std::function<void(const std::string&)> report) {
    on_save_problem_ = std::move(report);
  }
  // A scan the user stopped (no control sets it yet): the next finished scan is logged as so.
  void SetUserAbort(int enclosure) { user_abort_[Slot(enclosure)] = true; }

  // The whole day's log; the event log window reads it.
  const std::vector<std::string>& LogLines() const { return lines_; }
  // The file the lines are saved to (a side file when the day's file could not be read).
  const std::string& file_name() const { return save_name_; }
  int save_failures() const { return save_failures_; }
  int saves() const { return saves_; }
  size_t bytes_written() const { return bytes_written_; }

 private:
  struct Remembered {
    uint8_t member_flags = 0;
    uint8_t progress = kNoProgress;
    bool scan = false;
    uint8_t direction = 0;  // 0: the activity concerns HDD1, 1: HDD2
    uint8_t bad_sectors = 0;
  };
  static size_t Slot(int enclosure) { return static_cast<size_t>(enclosure) % kLoggedEnclosures; }

  bool OpenDay(const std::string& file_name, bool first_pass);
  // The day's file cannot be read: the first side file ("YYMMDD-2.log", "-3", ...) that can
  // be continued or started. Returns whether it starts afresh.
  bool OpenSideFile(const std::string& day_file, bool first_pass);
  void RememberMemberFlags(std::span<const EnclosureSnapshot> enclosures);
  // Blocks of enclosures that missed the pass that listed them, for those that answered now.
  bool OwedBlocks(uint8_t changed_mask, std::span<const EnclosureSnapshot> enclosures);
  bool MemberChanges(int i, std::span<const EnclosureSnapshot> enclosures, const std::string& t);
  bool Activity(int i, const EnclosureSnapshot& e, const std::string& t);
  bool BadSectors(int i, const EnclosureSnapshot& e, const std::string& t);
  void Save();
  void Report(const std::string& text);

  LogStore& store_;
  LogCalendar calendar_;
  std::string title_;
  DeviceChanges& changes_;
  AlarmEvents& alarms_;
  std::vector<std::string> lines_;
  std::string lines_file_;  // the day file lines_ belongs to
  std::string save_name_;
  std::array<Remembered, kLoggedEnclosures> remembered_{};
  std::array<bool, kLoggedEnclosures> user_abort_{};
  std::array<bool, kLoggedEnclosures> block_owed_{};
  bool may_write_ = true;
  std::string may_not_write_reason_;
  bool told_may_not_write_ = false;
  std::string saved_day_;  // the day file this writer has saved at least once
  bool save_pending_ = false;
  bool failure_told_ = false;
  int save_failures_ = 0;
  int saves_ = 0;
  size_t bytes_written_ = 0;
  std::function<void(const std::string&)> on_save_problem_;
};

// The side files the log goes to when the day's file exists but cannot be read: n = 2, 3, ...
std::string SideFileName(const std::string& day_file, int n = 2);
inline constexpr int kLastSideFile = 9;
// The file the day's lines go to: the day's own file, or when that exists but cannot be read,
// the first side file that can be continued or started. Empty when every name is unreadable.
// `lines` gets the chosen file's lines (none when it does not exist yet).
std::string ActiveLogFile(LogStore& store, const std::string& day_file,
                          std::vector<std::string>& lines);

}  // namespace ririzuv::eventlog
