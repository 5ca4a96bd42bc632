// ririzuvctl smart: fetch the SMART blocks of one enclosure's member disks the way the monitor
// does (thresholds, then data with word 106), rate them, and print or dump them.
#include <nlohmann/json.hpp>
#include <ostream>

#include "cli/commands.h"
#include "cli/json_text.h"
#include "cli/smart_report.h"
#include "enclosure/status_texts.h"
#include "smart/smart_dump.h"
#include "smart/smart_fetch.h"

namespace ririzuv::cli {
namespace {

// Drops trailing spaces only; an all-space text becomes empty, because find_last_not_of gives npos
// and npos + 1 wraps to 0.
std::string Trimmed(std::string text) { return text.erase(text.find_last_not_of(' ') + 1); }

// Saves the fetched blocks as dump files and reports their paths, one per line, or as JSON with
// null for a file that was not written.
int Dump(const SmartStore& store, CliSession& s, const CliOptions& o, bool fetch_ok,
         std::ostream& out, std::ostream& err) {
  const SmartDumpPaths paths = SaveSmartDumps(SmartDumpFolder(o.use_virtual), store, s.ui());
  const auto path_or_null = [](const std::optional<std::filesystem::path>& p) {
    return p ? nlohmann::json(Latin1ToUtf8(p->string())) : nlohmann::json(nullptr);
  };
  if (o.json) {
    out << DumpJson(nlohmann::json{{"data", path_or_null(paths.data)},
                                   {"thresholds", path_or_null(paths.thresholds)},
                                   {"fetch_ok", fetch_ok}})
        << "\n";
  } else {
    if (paths.data) out << paths.data->string() << "\n";
    if (paths.thresholds) out << paths.thresholds->string() << "\n";
  }
  // A full series is reported in the message panel; say it here too.
  const std::string panel = s.ui().panel(4);
  if (!paths.data || !paths.thresholds) err << "ririzuvctl: " << panel << "\n";
  if (!fetch_ok)
    err << "ririzuvctl: some SMART data could not be read; the dump holds zeros there\n";
  // The exit status combines both outcomes: failure when either file is missing, with the
  // kSmartFetchFailed bit added when a fetch pass failed.
  return (paths.data && paths.thresholds ? kExitOk : kExitFailure) |
         (fetch_ok ? 0 : kSmartFetchFailed);
}

}  // namespace

int RunSmart(CliSession& s, const CliOptions& o, std::ostream& out, std::ostream& err) {
  const DetectionTables& t = s.Detect();
  // With no enclosure detected, it also prints each reason UnopenableDrives gives for a drive that
  // could not be opened.
  if (t.count == 0) {
    err << "ririzuvctl: no enclosure found\n";
    for (const auto& r : UnopenableDrives(s)) err << "ririzuvctl: " << r << "\n";
    return kExitFailure;
  }
  int index = 0;
  // Without a drive option, the first detected enclosure is used. With one, the loop keeps the
  // last slot whose drive matches, and no match is an error.
  if (o.drive) {
    index = -1;
    for (int i = 0; i < t.count; ++i) {
      if (t.slots[i].drive() == *o.drive) index = i;
    }
    if (index < 0) {
      err << "ririzuvctl: drive " << *o.drive << " is not an enclosure\n";
      return kExitFailure;
    }
  }
  // A one-slot copy of the tables, so the fetch addresses only the chosen enclosure and its blocks
  // land at store index 0.
  DetectionTables one;
  one.count = 1;
  one.slots[0] = t.slots[index];
  const int drive = one.slots[0].drive();
  const std::vector<SmartFetchTarget> targets =
      SmartFetchTargets(one, [&](int d) { return s.records()[d].member_flags(); });

  // Thresholds first, as the monitor serves them.
  SmartStore store;
  SmartFetcher fetcher(s.channel(), store);
  // Bitwise & instead of && makes the data pass run even when the threshold pass failed, and
  // fetch_ok is false if either pass failed.
  const bool fetch_ok = fetcher.RunPass(kSmartReadThresholds, targets).ok &
                        fetcher.RunPass(kSmartReadData, targets).ok;
  // Any positional argument switches to dump mode, and the rating below is skipped.
  if (!o.args.empty()) return Dump(store, s, o, fetch_ok, out, err);

  // Exit bits are ORed in disk by disk. For example, a warning on HDD1 and an error on HDD2 give
  // kSmartWarning | kSmartError = 12.
  int code = fetch_ok ? 0 : kSmartFetchFailed;
  nlohmann::json disks = nlohmann::json::array();
  for (int d = 0; d < kSmartDisks; ++d) {
    if (o.disk && *o.disk != d + 1) continue;
    const EnclosureStatus& record = s.records()[drive];
    const std::string model =
        Trimmed(DiskText(record.model(d == 0 ? Disk::kHdd1 : Disk::kHdd2), DiskTextKind::kModel));
    if (!targets[0].present[d]) {
      // Listing both disks, an empty bay is no failure; asking for it by name is.
      if (o.disk) {
        err << "ririzuvctl: drive " << drive << " has no HDD" << d + 1 << "\n";
        code |= kSmartFetchFailed;
      }
      if (o.json) {
        disks.push_back({{"drive", drive}, {"disk", d == 0 ? "HDD1" : "HDD2"}, {"present", false}});
      } else {
        out << "drive " << drive << ", HDD" << d + 1 << ": absent\n";
      }
      continue;
    }
    // Index 0 is the single enclosure of the one-slot table built above.
    const SmartReport report =
        RateSmart(store.Data(0, d), store.Thresholds(0, d), store.word106[0][d]);
    // A present disk with no rated attributes counts as a failed fetch.
    if (report.attributes.empty()) code |= kSmartFetchFailed;
    code |= SmartExitBits(report.verdict);
    if (o.json) {
      nlohmann::json entry = SmartDiskEntry(drive, d, model, report);
      entry["present"] = true;
      disks.push_back(entry);
    } else {
      if (d > 0 && !o.disk) out << "\n";
      out << SmartDiskText(drive, d, model, report);
    }
  }
  if (o.json) out << DumpJson(nlohmann::json{{"disks", disks}, {"fetch_ok", fetch_ok}}) << "\n";
  if (!fetch_ok) err << "ririzuvctl: some SMART data could not be read\n";
  return code;
}

}  // namespace ririzuv::cli
