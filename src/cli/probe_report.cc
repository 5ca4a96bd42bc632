/*
 * Turns the results of a drive probe into words a one-shot command can report.
 * ControllerResultText names a controller result and adds its hex byte. ProbeComplaint decides,
 * from the probe and from whether the user named the drive, whether anything about that drive is
 * worth reporting. Drives that are simply ordinary disks stay silent unless the user asked for
 * them.
 */
#include "cli/probe_report.h"

#include "enclosure/status_texts.h"

namespace ririzuv::cli {

std::string ControllerResultText(ControllerResult result) {
  const char* what = nullptr;
  switch (result) {
    case ControllerResult::kDone:
      what = "done";
      break;
    case ControllerResult::kOpenFailed:
      what = "the drive could not be opened";
      break;
    case ControllerResult::kReplyReadFailed:
      what = "the reply could not be read";
      break;
    case ControllerResult::kNoReply:
      what = "no reply from the controller";
      break;
    case ControllerResult::kBadStatus:
      what = "the controller gave a status the program does not know";
      break;
    case ControllerResult::kCommandReadFailed:
      what = "the command could not be sent";
      break;
    // Every result not listed above is worded as a refusal.
    default:
      what = "the controller refused the command";
      break;
  }
  // The raw result byte follows in hex, so a script can act on it even when the words are generic.
  return std::string(what) + " (" + HexByte(ToByte(result)) + ")";
}

// Checks run in order. An unopened drive is reported only when asked for. An opened drive that
// never answered identification is reported only when asked for. Any result other than kDone is
// then reported even when not asked for. "not an enclosure" is reported only when asked for.
std::optional<std::string> ProbeComplaint(int k, const DriveProbe& probe, bool asked) {
  const std::string drive = "drive " + std::to_string(k) + ": ";
  if (!probe.opened) {
    if (asked) return drive + "cannot be opened";
    return std::nullopt;
  }
  // A drive that never answered the identification is an ordinary disk, unless it was named.
  if (!probe.answered_identification && !asked) return std::nullopt;
  if (probe.failure != ControllerResult::kDone) return drive + ControllerResultText(probe.failure);
  if (probe.no_enclosure && asked) return drive + "not an enclosure";
  return std::nullopt;
}

}  // namespace ririzuv::cli
