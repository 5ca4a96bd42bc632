/*
 * Carries out detect and status. Both run one detection through the session, write complaints
 * about drives whose probes failed to standard error, and turn each found slot into a JSON entry
 * that is printed either as JSON or as text. Finding no enclosure is reported as a normal result,
 * together with the drives that could not be opened. A probe complaint makes the exit code a
 * failure, even when enclosures were listed.
 */
#include <cerrno>
#include <nlohmann/json.hpp>

#include "cli/json_text.h"
#include <ostream>

#include "cli/commands.h"
#include "cli/enclosure_report.h"
#include "cli/printable_text.h"
#include "cli/probe_report.h"
#include "platform/drive_open_text.h"

namespace ririzuv::cli {

std::vector<std::string> UnopenableDrives(CliSession& s) {
  std::vector<std::string> reasons;
  // Each probe index is opened for reading; a handle that opens is closed at once, since only the
  // failures are wanted here.
  for (unsigned k = 0; k < kMaxProbedDrives; ++k) {
    const DriveOpenResult r = s.io().Open(k, DriveAccess::kRead);
    if (r.ok()) {
      s.io().Close(r.handle);
    } else if (r.error != ENOENT && r.error != ENXIO && r.error != ENODEV) {
      reasons.push_back(DriveOpenFailureText(r, DriveAccess::kRead));
    }
  }
  return reasons;
}

namespace {

// "No enclosure" is a state, not an error: say so, and why drives could not be looked at.
int ReportNone(CliSession& s, const CliOptions& o, std::ostream& out, std::ostream& err,
               const char* json_key) {
  const auto reasons = UnopenableDrives(s);
  if (o.json) {
    nlohmann::json j;
    // An empty array under the command's key keeps the JSON the same shape as when enclosures are
    // found.
    j[json_key] = nlohmann::json::array();
    j["unopenable"] = reasons;
    out << DumpJson(j) << "\n";
  } else {
    out << "No enclosure found.\n";
  }
  // The reasons go to standard error in both modes, next to the JSON or text on standard output.
  for (const auto& r : reasons) err << "ririzuvctl: " << r << "\n";
  return kExitOk;
}

}  // namespace

std::optional<int> ResolveDrive(CliSession& s, const CliOptions& o, std::ostream& err) {
  // A drive named with --drive is returned as given, without running detection and without
  // checking that it is an enclosure.
  if (o.drive) return *o.drive;
  const DetectionTables& t = s.Detect();
  if (t.count == 0) {
    err << "ririzuvctl: no enclosure found; name a drive with --drive N\n";
    for (const auto& r : UnopenableDrives(s)) err << "ririzuvctl: " << r << "\n";
    return std::nullopt;
  }
  // Without --drive, the first detected slot is the one used.
  return t.slots[0].drive();
}

// Drives that answered once but not all the way, or the named drive that does not answer: said
// on standard error. True when there was any.
static bool ReportProbeFailures(CliSession& s, std::optional<int> only, std::ostream& err) {
  bool any = false;
  const auto& probes = s.discovery().probes();
  for (int k = 0; k < kMaxProbedDrives; ++k) {
    // With a named drive only its own probe is looked at, and only that index is passed as the
    // named one, which lets ProbeComplaint also complain about a drive that does not answer.
    if (only && k != *only) continue;
    if (auto complaint = ProbeComplaint(k, probes[k], only == k)) {
      err << "ririzuvctl: " << *complaint << "\n";
      any = true;
    }
  }
  return any;
}

int RunDetect(CliSession& s, const CliOptions& o, std::ostream& out, std::ostream& err) {
  const DetectionTables& t = s.Detect();
  const bool failed = ReportProbeFailures(s, std::nullopt, err);
  if (t.count == 0) {
    const int code = ReportNone(s, o, out, err, "enclosures");
    // A probe complaint outranks the success code that ReportNone returns.
    return failed ? kExitFailure : code;
  }
  const auto volumes = s.volumes().List();
  nlohmann::json list = nlohmann::json::array();
  for (int i = 0; i < t.count; ++i) {
    const EnclosureSlot& slot = t.slots[i];
    list.push_back(DetectEntry(i, slot, t.identification[slot.drive()],
                               VolumesOnDrive(volumes, slot.drive())));
  }
  if (o.json) {
    out << DumpJson(nlohmann::json{{"enclosures", list}}) << "\n";
  } else {
    for (const auto& e : list) out << DetectText(PrintableTexts(e));
  }
  return failed ? kExitFailure : kExitOk;
}

int RunStatus(CliSession& s, const CliOptions& o, std::ostream& out, std::ostream& err) {
  const DetectionTables& t = s.Detect();
  // A status read from a controller that stopped answering would show stale facts as current.
  const bool failed = ReportProbeFailures(s, o.drive, err);
  // When a single drive is asked for, a complaint about it stops the command before any status is
  // printed.
  if (o.drive && failed) return kExitFailure;
  if (t.count == 0) {
    const int code = ReportNone(s, o, out, err, "enclosures");
    return failed ? kExitFailure : code;
  }
  nlohmann::json list = nlohmann::json::array();
  for (int i = 0; i < t.count; ++i) {
    const EnclosureSlot& slot = t.slots[i];
    if (o.drive && slot.drive() != *o.drive) continue;
    // Its member status did not come: what the record holds is not the enclosure's state.
    if (s.discovery().probes()[slot.drive()].failure != ControllerResult::kDone) continue;
    list.push_back(StatusEntry(i, slot, t.identification[slot.drive()], s.records()[slot.drive()]));
  }
  // The list is empty when the named drive is not among the detected slots, or when its status
  // probe did not finish.
  if (o.drive && list.empty()) {
    err << "ririzuvctl: drive " << *o.drive << " is not an enclosure\n";
    return kExitFailure;
  }
  if (o.json) {
    out << DumpJson(nlohmann::json{{"enclosures", list}}) << "\n";
  } else {
    for (const auto& e : list) out << StatusText(PrintableTexts(e));
  }
  return failed ? kExitFailure : kExitOk;
}

}  // namespace ririzuv::cli
