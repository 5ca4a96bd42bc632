/*
 * Formats a trace line for each command, using the result the wrapped backend returned.
 */
#include "device/tracing_drive_io.h"

namespace ririzuv {

std::string TracingDriveIo::Describe(const ScsiCommand& command, bool ok) {
  const char* result = ok ? "ok" : "fail";
  switch (command.opcode()) {
    case ScsiOpcode::kRead10:
    // Both opcodes share one format; only the name differs.
    case ScsiOpcode::kWrite10:
      return std::string(command.opcode() == ScsiOpcode::kRead10 ? "READ10 " : "WRITE10 ") +
             std::to_string(command.lba()) + " " + std::to_string(command.sector_count()) + " " +
             result;
    case ScsiOpcode::kInquiry:
      return std::string("INQUIRY ") + result;
  }
  // Any other opcode is shown as its first CDB byte in decimal.
  return "CDB " + std::to_string(command.cdb[0]) + " " + result;
}

bool TracingDriveIo::Execute(int handle, const ScsiCommand& command, std::span<uint8_t> data) {
  // If the inner backend throws, no line is written.
  const bool ok = inner_.Execute(handle, command, data);
  sink_(Describe(command, ok));
  return ok;
}

}  // namespace ririzuv
