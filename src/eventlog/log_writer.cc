#include "eventlog/log_writer.h"

#include <algorithm>
#include <cstdio>

#include "enclosure/firmware_revision.h"
#include "eventlog/log_texts.h"
#include "platform/local_time.h"

namespace ririzuv::eventlog {
namespace {

constexpr uint8_t kDoneProgress = 99;
constexpr uint32_t kLbaRing = status_offset::kBadSectorRingSize;

std::string Device(int i) { return "D" + std::to_string(i + 1); }
const char* Hdd(uint8_t direction) { return direction == 0 ? "HDD1" : "HDD2"; }
// A rebuild writes the disk named last: direction HDD1 means HDD1 is rebuilt from HDD2.
const char* RebuildArrow(uint8_t direction) {
  return direction == 0 ? " HDD2 --> HDD1 " : " HDD1 --> HDD2 ";
}

}  // namespace

LogCalendar LocalLogCalendar() {
  LogCalendar c;
  c.file_date = [](std::chrono::system_clock::time_point t) {
    const LocalDateTime d = ToLocalDateTime(t);
    char text[16];
    std::snprintf(text, sizeof text, "%02d%02d%02d", d.year % 100, d.month, d.day);
    return std::string(text);
  };
  c.stamp = [](std::chrono::system_clock::time_point t) { return GeneralDateTimeText(t); };
  return c;
}

std::string SideFileName(const std::string& day_file, int n) {
  const size_t dot = day_file.rfind(".log");
  return (dot == std::string::npos ? day_file : day_file.substr(0, dot)) + "-" + std::to_string(n) +
         ".log";
}

LogWriter::LogWriter(LogStore& store, LogCalendar calendar, std::string title,
                     DeviceChanges& changes, AlarmEvents& alarms)
    : store_(store),
      calendar_(std::move(calendar)),
      title_(std::move(title)),
      changes_(changes),
      alarms_(alarms) {}

bool LogWriter::OpenDay(const std::string& day_file, bool first_pass) {
  if (lines_file_ != day_file) {
    // A new day (or the first pass): lines of another day never go into this day's file.
    lines_.clear();
    lines_file_ = day_file;
    save_name_ = day_file;
  }
  if (store_.Exists(day_file)) {
    if (!lines_.empty()) return false;
    std::vector<std::string> loaded;
    switch (store_.Load(day_file, loaded)) {
      case LogLoad::kLoaded:
        lines_ = std::move(loaded);
        save_name_ = day_file;
        return false;
      case LogLoad::kUnreadable:
        // Never rewrite a file whose lines could not be read: this session's lines go beside it.
        return OpenSideFile(day_file, first_pass);
      case LogLoad::kMissing:
        break;  // gone meanwhile: start it as below
    }
  }
  if (!lines_.empty() && saved_day_ != day_file) {
    // Never saved yet (not ours to write, or every save failed): the lines in memory are the
    // only record of the day, so keep them for the next save rather than start over.
    save_pending_ = true;
    return false;
  }
  lines_.clear();
  save_name_ = day_file;
  if (!first_pass) lines_.push_back(DashLine());
  return true;
}

bool LogWriter::OpenSideFile(const std::string& day_file, bool first_pass) {
  // After the lines an earlier session put there; past a side file that cannot be read either.
  // With every name taken by an unreadable file the lines stay in memory, and the saves say why.
  std::vector<std::string> loaded;
  save_name_ = ActiveLogFile(store_, day_file, loaded);
  if (!loaded.empty()) {
    lines_ = std::move(loaded);
    return false;
  }
  if (!first_pass) lines_.push_back(DashLine());
  return true;
}

std::string ActiveLogFile(LogStore& store, const std::string& day_file,
                          std::vector<std::string>& lines) {
  for (int n = 1; n <= kLastSideFile; ++n) {
    const std::string name = n == 1 ? day_file : SideFileName(day_file, n);
    lines.clear();
    if (store.Load(name, lines) != LogLoad::kUnreadable) return name;
  }
  lines.clear();
  return {};
}

void LogWriter::RememberMemberFlags(std::span<const EnclosureSnapshot> enclosures) {
  for (size_t i = 0; i < enclosures.size() && i < remembered_.size(); ++i) {
    remembered_[i].member_flags = enclosures[i].record.member_flags();
  }
}

void LogWriter::WriteLogPass(uint8_t changed_mask, const LogPassInput& in) {
  const int n = static_cast<int>(std::min<size_t>(in.enclosures.size(), kLoggedEnclosures));
  const std::string t = calendar_.stamp(in.now);
  const std::string day_file = calendar_.file_date(in.now) + ".log";
  bool fresh = OpenDay(day_file, in.first_pass);
  bool changed = false;

  if (in.first_pass) {
    lines_.push_back(DashLine());
    lines_.push_back(title_ + " has started from " + t);
    RememberMemberFlags(in.enclosures);
    fresh = true;
  } else if (changes_.DeviceChangeFlag) {
    lines_.push_back(DashLine());
    for (const std::string& l : changes_.DeviceChangeLines) lines_.push_back(l + t);
    changes_.DeviceChangeLines.clear();
    changes_.DeviceChangeFlag = 0;
    RememberMemberFlags(in.enclosures);
    fresh = true;
  }
  auto selected = [&](int i) { return (changed_mask >> i) & 1; };
  if (fresh) {
    block_owed_.fill(false);
    for (int i = 0; i < n; ++i) {
      if (!selected(i)) {
        // Not polled in this pass (a skipped or failed poll, an unticked box): what it holds
        // is not known yet, and a log that names a found enclosure must also describe it.
        block_owed_[Slot(i)] = true;
        continue;
      }
      std::vector<std::string> block = InformationBlock(i, in.enclosures[i]);
      lines_.insert(lines_.end(), block.begin(), block.end());
    }
    lines_.push_back(DashLine());
    changed = true;
  } else if (OwedBlocks(changed_mask, in.enclosures)) {
    changed = true;
  }
  for (int i = 0; i < n; ++i) {
    if (!selected(i)) continue;
    if (!fresh && MemberChanges(i, in.enclosures, t)) changed = true;
    alarms_.CheckAlarmByte(i, in.enclosures);
    if (Activity(i, in.enclosures[i], t)) changed = true;
    if (BadSectors(i, in.enclosures[i], t)) changed = true;
  }
  user_abort_.fill(false);
  if (changed || save_pending_) Save();
}

bool LogWriter::OwedBlocks(uint8_t changed_mask, std::span<const EnclosureSnapshot> enclosures) {
  const int n = static_cast<int>(std::min<size_t>(enclosures.size(), kLoggedEnclosures));
  bool written = false;
  for (int i = 0; i < n; ++i) {
    if (!((changed_mask >> i) & 1) || !block_owed_[Slot(i)]) continue;
    if (!written && (lines_.empty() || lines_.back() != DashLine())) lines_.push_back(DashLine());
    std::vector<std::string> block = InformationBlock(i, enclosures[i]);
    lines_.insert(lines_.end(), block.begin(), block.end());
    // The block tells its disks' states: they are no change to log as well.
    remembered_[Slot(i)].member_flags = enclosures[i].record.member_flags();
    block_owed_[Slot(i)] = false;
    written = true;
  }
  if (written) lines_.push_back(DashLine());
  return written;
}

bool LogWriter::MemberChanges(int i, std::span<const EnclosureSnapshot> enclosures,
                              const std::string& t) {
  const EnclosureStatus& r = enclosures[i].record;
  Remembered& m = remembered_[Slot(i)];
  const uint8_t old = m.member_flags;
  if (r.member_flags() == old) return false;
  m.member_flags = r.member_flags();
  for (Disk disk : kDisks) {
    const DiskState state = r.disk_state(disk);
    if (state == DiskState::kNone || (old & MemberFlag(disk, state))) continue;
    std::vector<std::string> lines = MemberChangeLines(i, disk, state, r, t);
    lines_.insert(lines_.end(), lines.begin(), lines.end());
    if (state == DiskState::kAbsent) {
      alarms_.RaiseAlarmEvent(kHardDiskFail, i, disk == Disk::kHdd1 ? 0 : 1, enclosures);
    }
  }
  return true;
}

bool LogWriter::Activity(int i, const EnclosureSnapshot& e, const std::string& t) {
  const EnclosureStatus& r = e.record;
  Remembered& m = remembered_[Slot(i)];
  const uint8_t a = r.activity_flags();
  const uint8_t p = r.progress();
  if (a & activity_flag::kRunningMask) {
    const bool scan_display =
        FirmwareSwitchesOf(FirmwareRevisionText(IdentificationImage(e.identification)), e.hybrid)
            .scan_display;
    m.scan = scan_display && (a & activity_flag::kScanOrTooSmall);
    m.direction = (a & activity_flag::kHdd1Rebuilding) ? 0 : 1;
    if (p == m.progress) return false;
    m.progress = p;
    if (m.scan) {
      lines_.push_back(Device(i) + " " + Hdd(m.direction) + " Scan " + std::to_string(p) + "%, " +
                       t);
    } else {
      lines_.push_back(Device(i) + RebuildArrow(m.direction) + std::to_string(p) + "%, " + t);
    }
    return true;
  }
  if (m.progress == kNoProgress) {
    m.scan = false;
    return false;
  }
  const bool both_present = r.member_flags() == member_flag::kBothPresent;
  const std::string ok = Device(i) + " HDD1 OK, HDD2 OK, " + t;
  size_t before = lines_.size();
  if (!m.scan) {
    if (both_present) {
      lines_.push_back(
          m.progress == kDoneProgress ? Device(i) + RebuildArrow(m.direction) + "Done, " + t : ok);
    }
  } else if (user_abort_[Slot(i)]) {
    lines_.push_back(Device(i) + " " + Hdd(m.direction) + " Scan User Abort, " + t);
  } else if (both_present) {
    lines_.push_back(
        m.progress == kDoneProgress ? Device(i) + " " + Hdd(m.direction) + " Scan Done, " + t : ok);
  }
  m.progress = kNoProgress;
  m.scan = false;
  return lines_.size() != before;
}

bool LogWriter::BadSectors(int i, const EnclosureSnapshot& e, const std::string& t) {
  const EnclosureStatus& r = e.record;
  Remembered& m = remembered_[Slot(i)];
  const uint8_t bits =
      r.activity_flags() & (activity_flag::kHdd1BadSectors | activity_flag::kHdd2BadSectors);
  const uint8_t c = r.bad_sector_count();
  if (c == 0) {
    // A new scan counts from zero again; its reports are new ones.
    m.bad_sectors = 0;
    return false;
  }
  if (bits == 0 || c == m.bad_sectors) return false;
  // A count below the one remembered can only be a new series that was not seen at zero.
  const uint32_t r_before = c > m.bad_sectors ? m.bad_sectors : 0;
  m.bad_sectors = c;
  const char* disk = nullptr;
  const uint8_t a = r.activity_flags();
  if (bits == activity_flag::kHdd1BadSectors) {
    disk = "HDD1";
  } else if (bits == activity_flag::kHdd2BadSectors) {
    disk = "HDD2";
  } else if (a & activity_flag::kHdd1Rebuilding) {
    disk = m.scan ? "HDD1" : "HDD2";
  } else if (a & activity_flag::kHdd2Rebuilding) {
    disk = m.scan ? "HDD2" : "HDD1";
  } else if (r.disk_state(Disk::kHdd1) == DiskState::kPresent) {
    disk = "HDD1";
  } else if (r.disk_state(Disk::kHdd2) == DiskState::kPresent) {
    disk = "HDD2";
  }
  if (disk != nullptr) {
    lines_.push_back(Device(i) + " " + disk + " Bad Sector was found. " + t);
  }
  const uint32_t from = std::max<uint32_t>(r_before, c > kLbaRing ? c - kLbaRing : 0);
  for (uint32_t k = from; k < c; ++k) {
    lines_.push_back("  LBA: " + std::to_string(r.bad_sector_lba(k)));
  }
  return true;
}

void LogWriter::Report(const std::string& text) {
  if (on_save_problem_) on_save_problem_(text);
}

void LogWriter::Save() {
  if (!may_write_) {
    save_pending_ = false;
    if (!told_may_not_write_) {
      told_may_not_write_ = true;
      Report(may_not_write_reason_.empty() ? "The event log is not written by this process"
                                           : may_not_write_reason_);
    }
    return;
  }
  const std::string text = JoinLogLines(lines_);
  std::string error = "the day's file and its side files cannot be read";
  if (!save_name_.empty() && store_.Save(save_name_, text, &error)) {
    ++saves_;
    bytes_written_ += text.size();
    save_pending_ = false;
    failure_told_ = false;
    saved_day_ = lines_file_;
    return;
  }
  ++save_failures_;
  save_pending_ = true;  // the next pass tries again, changed or not
  if (!failure_told_) {
    failure_told_ = true;
    Report("Log file " + (save_name_.empty() ? lines_file_ : save_name_) + " not saved: " + error);
  }
}

}  // namespace ririzuv::eventlog
