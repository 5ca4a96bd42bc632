// ririzuvctl log: prints a day's log file, or follows it as the monitor (or the window) appends
// to it, like tail -f, moving on to the next day's file at midnight.
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <ostream>
#include <thread>

#include "cli/commands.h"
#include "cli/json_text.h"
#include "eventlog/log_store.h"
#include "eventlog/log_writer.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/interrupt_signal.h"
#include "platform/local_time.h"

namespace ririzuv::cli {
namespace {

namespace fs = std::filesystem;
constexpr auto kFollowPeriod = std::chrono::milliseconds(200);

bool IsDate(const std::string& text) {
  if (text.size() != 6) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::string IsoText(const LocalDateTime& d) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", d.year, d.month, d.day, d.hour,
                d.minute, d.second);
  return text;
}

class LogPrinter {
 public:
  LogPrinter(const CliOptions& o, std::ostream& out) : o_(o), out_(out) {
    formats_.push_back(DateTimeFormat());
    if (formats_[0] != kPlainDateTimeFormat) formats_.push_back(kPlainDateTimeFormat);
  }

  nlohmann::json Entry(const std::string& line) const {
    nlohmann::json j;
    j["text"] = Latin1ToUtf8(line);
    for (const std::string& format : formats_) {
      if (auto stamp = ParseTrailingDateTime(line, format)) {
        j["time"] = IsoText(stamp->value);
        break;
      }
    }
    return j;
  }

  // One line as it is printed while following.
  void Print(const fs::path& file, const std::string& line) {
    if (o_.json) {
      nlohmann::json j = Entry(line);
      j["file"] = Latin1ToUtf8(file.filename().string());
      out_ << j.dump() << "\n";
    } else {
      out_ << line << "\n";
    }
  }

  void PrintAll(const fs::path& file, const std::vector<std::string>& lines) {
    if (!o_.json) {
      for (const std::string& l : lines) out_ << l << "\n";
      return;
    }
    nlohmann::json j;
    j["file"] = Latin1ToUtf8(file.string());
    j["lines"] = nlohmann::json::array();
    for (const std::string& l : lines) j["lines"].push_back(Entry(l));
    out_ << j.dump() << "\n";
  }

 private:
  const CliOptions& o_;
  std::ostream& out_;
  std::vector<std::string> formats_;
};

}  // namespace

int RunLog(const CliOptions& o, std::ostream& out, std::ostream& err) {
  std::optional<std::string> date;
  bool follow = false;
  for (size_t i = 0; i < o.args.size(); ++i) {
    const std::string& a = o.args[i];
    if (a == "--follow" || a == "-f") {
      follow = true;
    } else if (a == "--date" || a.rfind("--date=", 0) == 0) {
      std::string v = a == "--date" ? (i + 1 < o.args.size() ? o.args[++i] : "") : a.substr(7);
      if (!IsDate(v)) {
        err << "ririzuvctl: --date takes a date as yymmdd (e.g. 261201), not '" << v << "'\n";
        return kExitUsage;
      }
      date = v;
    } else {
      err << "ririzuvctl: log takes --date yymmdd and --follow, not '" << a << "'\n";
      return kExitUsage;
    }
  }

  const fs::path folder = eventlog::LogFolder(ProgramFolder(), o.use_virtual);
  const eventlog::LogCalendar calendar = eventlog::LocalLogCalendar();
  SystemClock clock;
  auto day_file = [&] {
    return folder / ((date ? *date : calendar.file_date(clock.WallNow())) + ".log");
  };
  LogPrinter printer(o, out);

  fs::path file = day_file();
  std::string text;
  if (!follow) {
    // The day's file, then the side files a run wrote because the day's file could not be read.
    bool printed_any = false;
    for (int n = 1; n <= eventlog::kLastSideFile; ++n) {
      const fs::path f =
          n == 1 ? file : file.parent_path() / eventlog::SideFileName(file.filename().string(), n);
      std::error_code ec;
      const bool exists = fs::exists(f, ec) || ec;
      if (!exists) {
        if (n == 1) continue;
        break;
      }
      if (!eventlog::ReadWholeFile(f, text)) {
        err << "ririzuvctl: cannot read " << f.string() << "\n";
        continue;
      }
      printer.PrintAll(f, eventlog::SplitLogText(text));
      printed_any = true;
    }
    std::error_code ec;
    if (!printed_any && !fs::exists(file, ec)) {
      err << "ririzuvctl: no log file " << file.string() << "\n";
    }
    return printed_any ? kExitOk : kExitFailure;
  }

  WatchInterruptSignals();
  const auto started = clock.SinceStart();
  size_t printed = 0;
  eventlog::FolderLogStore store(folder);
  while (!InterruptRequested()) {
    // Where the writer puts the lines now: a day's file that cannot be read has them beside it.
    fs::path now_file = day_file();
    std::vector<std::string> lines;
    const std::string active = eventlog::ActiveLogFile(store, now_file.filename().string(), lines);
    if (!active.empty()) {
      now_file = folder / active;
    } else if (eventlog::ReadWholeFile(now_file, text)) {
      lines = eventlog::SplitLogText(text);  // no file the writer would take: the day's as it is
    }
    if (now_file != file) {  // past midnight, or a side file: the new file, from its first line
      file = now_file;
      printed = 0;
    }
    // The log is rewritten whole; fewer lines than shown means it was started again.
    if (lines.size() < printed) printed = 0;
    for (; printed < lines.size(); ++printed) printer.Print(file, lines[printed]);
    out.flush();
    if (o.for_seconds &&
        clock.SinceStart() - started >= std::chrono::duration<double>(*o.for_seconds)) {
      break;
    }
    clock.Sleep(kFollowPeriod);
  }
  return kExitOk;
}

}  // namespace ririzuv::cli
