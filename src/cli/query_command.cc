/*
 * Implements `query SUB`. It parses one sub-code byte, resolves the target drive and opens it once
 * only to explain an access failure in words. It then sends the controller query and prints the
 * result byte, the bridge kind read from the reply, and the reply sector, as hex text or as one
 * JSON object.
 */
#include <nlohmann/json.hpp>

#include "cli/json_text.h"
#include <ostream>

#include "cli/commands.h"
#include "cli/hex_dump.h"
#include "device/transport.h"
#include "enclosure/status_texts.h"
#include "platform/drive_open_text.h"

namespace ririzuv::cli {

int RunQuery(CliSession& s, const CliOptions& o, std::ostream& out, std::ostream& err) {
  if (o.args.size() != 1) {
    err << "ririzuvctl: query takes one sub-code, e.g. `query 0x10`\n";
    return kExitUsage;
  }
  const auto sub = ParseNumber(o.args[0]);
  // Values above 0xFF are refused, as is anything ParseNumber cannot read, before any drive is
  // touched.
  if (!sub || *sub > 0xFF) {
    err << "ririzuvctl: query sub-code must be a byte (0 to 0xFF), not '" << o.args[0] << "'\n";
    return kExitUsage;
  }
  const auto drive = ResolveDrive(s, o, err);
  if (!drive) return kExitFailure;
  {
    // Say plainly why a drive cannot be reached instead of only printing result F0.
    const DriveOpenResult probe = s.io().Open(static_cast<unsigned>(*drive), DriveAccess::kRead);
    if (!probe.ok()) {
      err << "ririzuvctl: " << DriveOpenFailureText(probe, DriveAccess::kRead) << "\n";
      return kExitFailure;
    }
    s.io().Close(probe.handle);
  }
  ReplySector reply{};
  const ControllerResult result =
      s.channel().QueryControllerOn(*drive, static_cast<uint8_t>(*sub), reply);
  // The kind is read from the reply sector even when the query failed. With no kind found, "none"
  // or null is printed.
  const auto kind = BridgeKindOfReply(reply);
  if (o.json) {
    nlohmann::json j;
    j["result"] = ToByte(result);
    j["bridge_kind"] = kind ? nlohmann::json(*kind) : nlohmann::json(nullptr);
    j["reply"] = HexString(reply);
    out << DumpJson(j) << "\n";
  } else {
    out << "result " << HexByte(ToByte(result)) << "\n";
    out << "bridge kind " << (kind ? std::to_string(*kind) : std::string("none")) << "\n";
    out << HexDump(reply);
  }
  // The reply is printed in every case, but the exit status reflects only whether the controller
  // reported kDone.
  return result == ControllerResult::kDone ? kExitOk : kExitFailure;
}

}  // namespace ririzuv::cli
