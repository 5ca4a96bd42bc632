// ririzuvctl schedule [set CHOICE]: shows the enclosure's backup period and the time to the next
// backup, and sets a new period the way the window's set button does: the monitor composed
// headless, this command acting as its status worker while the set waits.
#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>
#include <ostream>

#include "cli/commands.h"
#include "form/form_state_view.h"
#include "form/product_kind.h"
#include "maintenance/backup_schedule.h"
#include "maintenance/schedule_texts.h"
#include "monitor/monitor.h"
#include "monitor/schedule_hookup.h"

namespace ririzuv::cli {
namespace {

// Choice words by position: "off" is choice 0, and "1" to "3" are the offered periods.
constexpr std::array<const char*, kScheduleChoiceCount> kChoiceWords = {"off", "1", "2", "3"};

std::string Lower(std::string text) {
  // The cast to unsigned char keeps std::tolower defined for bytes above 0x7F.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string Hex(uint8_t value) {
  char text[8];
  // Always two hex digits: 10 gives "0x0A".
  std::snprintf(text, sizeof text, "0x%02X", value);
  return text;
}

// The choice that holds `period`; nothing when the enclosure reports a period none offers.
std::optional<size_t> CurrentChoice(const ScheduleChoices& choices, uint8_t period) {
  // A period of 0 always means "off". The search runs from the last choice down to 1, so choice 0
  // is never matched by count. If two choices share a count, the later one wins.
  if (period == 0) return 0;
  for (size_t n = choices.size(); n-- > 1;) {
    if (choices[n].count == period) return n;
  }
  return std::nullopt;
}

// "off", "1".."3" by position, or a caption such as "7 days" (any case).
std::optional<size_t> ChoiceByWord(const std::string& word, const ScheduleChoices* choices) {
  // Fixed words are tried before captions, and both are compared in lower case. "OFF" gives 0, and
  // "7 Days" matches a caption "7 days". Without a choice list, only the fixed words count.
  const std::string w = Lower(word);
  for (size_t n = 0; n < kChoiceWords.size(); ++n) {
    if (w == kChoiceWords[n]) return n;
  }
  if (!choices) return std::nullopt;
  for (size_t n = 0; n < choices->size(); ++n) {
    if (w == Lower((*choices)[n].caption)) return n;
  }
  return std::nullopt;
}

std::string ChoiceList(const ScheduleChoices& choices) {
  std::string list;
  for (size_t n = 0; n < choices.size(); ++n) {
    // Pairs word and caption, e.g. "off (<caption>), 1 (<caption>)".
    list += std::string(n ? ", " : "") + kChoiceWords[n] + " (" + choices[n].caption + ")";
  }
  return list;
}

nlohmann::json ScheduleJson(int drive, const BackupScheduleFields& f, const SchedulePeriods& p) {
  const ScheduleChoices choices = MakeScheduleChoices(p);
  const std::optional<size_t> current = CurrentChoice(choices, f.period);
  nlohmann::json list = nlohmann::json::array();
  for (size_t n = 0; n < choices.size(); ++n) {
    list.push_back({{"choice", kChoiceWords[n]},
                    {"caption", choices[n].caption},
                    {"period", choices[n].count},
                    {"sub_code", Hex(choices[n].sub_code)},
                    {"current", current == n}});
  }
  // When the period is 0, backing_up is false and minutes_to_backup stays null. The minutes are
  // filled in only when a period is set and no backup is running.
  nlohmann::json j{{"drive", drive},
                   {"period", f.period},
                   {"unit_hours", p.unit_hours},
                   {"backing_up", f.period != 0 && f.backing_up},
                   {"minutes_to_backup", nullptr},
                   {"lines", {BackupWaitLine(f), BackupPeriodLine(f, p.unit_hours)}},
                   {"choices", list}};
  if (f.period != 0 && !f.backing_up) j["minutes_to_backup"] = MinutesToBackup(f);
  return j;
}

void PrintSchedule(std::ostream& out, int drive, const BackupScheduleFields& f,
                   const SchedulePeriods& p) {
  const ScheduleChoices choices = MakeScheduleChoices(p);
  const std::optional<size_t> current = CurrentChoice(choices, f.period);
  out << "drive " << drive << "\n"
      << BackupWaitLine(f) << "\n"
      << BackupPeriodLine(f, p.unit_hours) << "\n"
      << "choices:\n";
  for (size_t n = 0; n < choices.size(); ++n) {
    const std::string word = kChoiceWords[n];
    // Every choice word has at most three letters, so the padding is never negative. The current
    // choice is marked with "*".
    out << (current == n ? "  * " : "    ") << word << std::string(5 - word.size(), ' ')
        << choices[n].caption << "\n";
  }
}

// The set's user interface on a terminal: worker errors go to standard error as lines, the
// set's own result boxes are left to the command's report, and every chance to handle events
// serves the monitor's pending request, as the status worker would.
class WorkerPumpUi final : public UiPort {
 public:
  WorkerPumpUi(ConsoleUi& console, Monitor& monitor) : console_(console), monitor_(monitor) {}
  // Result boxes captioned "Setting" are not passed on. The command's own report states the
  // outcome instead.
  void ShowMessage(std::string_view text, std::string_view caption, MessageIcon icon) override {
    if (caption != "Setting") console_.ShowMessage(text, caption, icon);
  }
  void SetStatusPanel(int panel, std::string_view text) override {
    console_.SetStatusPanel(panel, text);
  }
  // Events are always pumped first. Then a pending monitor request in mask 0x2F is served, as the
  // status worker would. If the HandOver leads back here, serving_ stops a nested HandOver.
  void ProcessPendingEvents() override {
    console_.ProcessPendingEvents();
    if (serving_ || !(monitor_.flags.WorkRequest.load() & 0x2F)) return;
    serving_ = true;
    monitor_.HandOver();
    serving_ = false;
  }

 private:
  ConsoleUi& console_;
  Monitor& monitor_;
  bool serving_ = false;
};

int Show(CliSession& s, const CliOptions& o, std::ostream& out, std::ostream& err) {
  // Detection only, without composing the monitor.
  const DetectionTables& t = s.Detect();
  if (t.count == 0) {
    if (o.json) {
      out << nlohmann::json{{"enclosures", nlohmann::json::array()}}.dump() << "\n";
    } else {
      out << "No enclosure found.\n";
    }
    // No enclosure is not a failure. Drives that could not be opened are still listed on standard
    // error.
    for (const auto& r : UnopenableDrives(s)) err << "ririzuvctl: " << r << "\n";
    return kExitOk;
  }
  std::optional<int> drive;
  for (int i = 0; i < t.count && !drive; ++i) {
    // Takes the first slot whose drive matches --drive, or the first slot when no drive was named.
    if (!o.drive || t.slots[i].drive() == *o.drive) drive = t.slots[i].drive();
  }
  if (!drive) {
    // Reached only when a drive was named, since without one the first slot always matches.
    err << "ririzuvctl: drive " << *o.drive << " is not an enclosure\n";
    return kExitFailure;
  }
  const BackupScheduleFields f = BackupFieldsOf(s.records()[*drive]);
  const SchedulePeriods p = s.discovery().periods();
  if (o.json) {
    out << ScheduleJson(*drive, f, p).dump() << "\n";
  } else {
    PrintSchedule(out, *drive, f, p);
  }
  return kExitOk;
}

struct Outcome {
  const char* word;
  int exit_code;
  const char* explanation;  // for failures
};

// kNothingChosen, kAborted and any value not listed all end up as "aborted".
Outcome OutcomeOf(ScheduleSetResult r) {
  switch (r) {
    case ScheduleSetResult::kDone:
      return {"set", kExitOk, ""};
    case ScheduleSetResult::kSamePeriod:
      return {"unchanged", kExitOk, ""};
    case ScheduleSetResult::kIgnored:
      return {"ignored", kExitScheduleIgnored,
              "the enclosure still reports its old period: its controller did not take the new "
              "one"};
    case ScheduleSetResult::kWorkerLate:
      return {"not_taken", kExitFailure, "the request was not taken in time; nothing was sent"};
    case ScheduleSetResult::kPollLate:
      return {"not_confirmed", kExitFailure,
              "the query was sent but the status refresh did not finish in time"};
    case ScheduleSetResult::kNotSent:
      return {"not_sent", kExitFailure, "the query could not be sent to the enclosure"};
    case ScheduleSetResult::kNothingChosen:
    case ScheduleSetResult::kAborted:
      break;
  }
  return {"aborted", kExitFailure, "the setting was interrupted"};
}

int Set(CliSession& s, const CliOptions& o, std::ostream& out, std::ostream& err) {
  std::string word;
  // The words after "set" are joined with spaces, so `schedule set 7 days` gives "7 days".
  for (size_t i = 1; i < o.args.size(); ++i) word += (i > 1 ? " " : "") + o.args[i];
  if (word.empty()) {
    err << "ririzuvctl: schedule set needs a choice: off, 1, 2, 3 or a period such as \"7 days\"\n";
    return kExitUsage;
  }

  // Composes the monitor that the window would have, and the schedule page on top of it. This
  // command then drives both by hand on this thread.
  FormStateView view;
  Monitor monitor(s.channel(), s.flash(), s.volumes(), view, ProductTitle(kBuildProductKind));
  WorkerPumpUi ui(s.ui(), monitor);
  BackupSchedule schedule(ScheduleLinksOf(monitor, s.channel()), s.channel(), view, ui, s.clock());
  HookUpBackupSchedule(monitor, schedule);

  // Start-up, the first detection and its adoption; the first poll then draws the Status page.
  monitor.Start();
  // The detection step and timer run synchronously here instead of on their threads. The following
  // pump is capped at 8 rounds, so a request that keeps coming back cannot hold the command
  // forever.
  monitor.DetectThreadStep();
  monitor.Timer4Timer();
  for (int guard = 0; guard < 8 && (monitor.flags.WorkRequest.load() & 0x2F); ++guard) {
    monitor.HandOver();
  }

  // Choices are taken after detection, from the schedule. An unknown word is therefore a usage
  // error, checked before whether any enclosure exists.
  const ScheduleChoices choices = schedule.Choices();
  const std::optional<size_t> choice = ChoiceByWord(word, &choices);
  if (!choice) {
    err << "ririzuvctl: '" << word << "' is no schedule choice; choose " << ChoiceList(choices)
        << "\n";
    return kExitUsage;
  }
  const DetectionTables& t = monitor.current();
  if (t.count == 0) {
    err << "ririzuvctl: no enclosure found\n";
    for (const auto& r : UnopenableDrives(s)) err << "ririzuvctl: " << r << "\n";
    return kExitFailure;
  }
  int index = -1;
  // Only the first kMaxShownDevices slots can be selected. A named drive in a later slot is
  // reported as not shown.
  for (int i = 0; i < std::min(t.count, kMaxShownDevices) && index < 0; ++i) {
    if (!o.drive || t.slots[i].drive() == *o.drive) index = i;
  }
  if (index < 0) {
    err << "ririzuvctl: drive " << *o.drive << " is not one of the two enclosures shown\n";
    return kExitFailure;
  }
  monitor.SelectDisplayedDevice(index);
  // Page 1 is set before OpenPage, and the pump then lets the poll that the page requests run
  // before the choice is checked.
  view.page = 1;
  schedule.OpenPage();
  for (int guard = 0; guard < 8 && (monitor.flags.WorkRequest.load() & 0x2F); ++guard) {
    monitor.HandOver();
  }

  const int drive = t.slots[index].drive();
  schedule.CheckChoice(*choice);
  const ScheduleSetResult result = schedule.ApplyBackupSchedule();
  const Outcome outcome = OutcomeOf(result);
  // Read after the set, so the report shows what the enclosure holds now, not the period
  // requested.
  const BackupScheduleFields now = BackupFieldsOf(monitor.records()[drive]);
  const SchedulePeriods periods = monitor.discovery().periods();

  if (o.json) {
    nlohmann::json j = ScheduleJson(drive, now, periods);
    j["result"] = outcome.word;
    j["code"] = static_cast<int>(result);
    j["requested"] = {{"choice", kChoiceWords[*choice]},
                      {"caption", choices[*choice].caption},
                      {"sub_code", Hex(choices[*choice].sub_code)}};
    out << j.dump() << "\n";
  } else {
    // Only kSamePeriod and kDone print a sentence. Other results print only the state lines, and
    // the explanation goes to standard error.
    if (result == ScheduleSetResult::kSamePeriod) {
      out << "The backup period is already " << choices[*choice].caption << "; nothing sent.\n";
    } else if (result == ScheduleSetResult::kDone) {
      out << "Backup period set to " << choices[*choice].caption << " ("
          << Hex(choices[*choice].sub_code) << " sent).\n";
    }
    out << BackupWaitLine(now) << "\n" << BackupPeriodLine(now, periods.unit_hours) << "\n";
  }
  if (outcome.exit_code != kExitOk) {
    err << "ririzuvctl: " << outcome.explanation << " (" << ScheduleErrorText(result) << ")\n";
    // For a slot not marked hybrid, an ignored set also notes that the drive reports no schedule
    // of its own.
    if (result == ScheduleSetResult::kIgnored && !t.slots[index].hybrid) {
      err << "ririzuvctl: drive " << drive << " reports no backup schedule of its own\n";
    }
  }
  return outcome.exit_code;
}

}  // namespace

int RunSchedule(CliSession& s, const CliOptions& o, std::ostream& out, std::ostream& err) {
  // No arguments shows the schedule. "set" changes it. Any other first word is a usage error.
  if (o.args.empty()) return Show(s, o, out, err);
  if (o.args[0] == "set") return Set(s, o, out, err);
  err << "ririzuvctl: schedule takes 'set CHOICE' or nothing, not '" << o.args[0] << "'\n";
  return kExitUsage;
}

}  // namespace ririzuv::cli
