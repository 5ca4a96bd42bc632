/*
 * Reads a range of the enclosure's SPI flash into a file for `flash read ADDR LEN -o FILE`. Every
 * argument and the output path are checked before the drive is touched. The drive is then resolved
 * and probed with an identify query. A progress tick and a message-panel handler are installed on
 * the session UI around ReadSPI and cleared afterwards, and only after that is the data written.
 */
#include <ostream>
#include <vector>

#include "cli/commands.h"
#include "device/flash_access.h"
#include "enclosure/status_texts.h"
#include "platform/output_file.h"
#include "platform/terminal.h"

namespace ririzuv::cli {
namespace {

// The flash's 16-bit unit number limits addresses to 8 MiB.
constexpr unsigned long kFlashAddressSpace = 0x800000;

}  // namespace

int RunFlash(CliSession& s, const CliOptions& o, std::ostream& out, std::ostream& err) {
  if (o.args.size() != 3 || o.args[0] != "read") {
    err << "ririzuvctl: usage: flash read ADDR LEN -o FILE\n";
    return kExitUsage;
  }
  const auto address = ParseNumber(o.args[1]);
  const auto length = ParseNumber(o.args[2]);
  // Compared as length > space - address so the sum cannot overflow: address 0x7FFF80 allows
  // length up to 0x80, and length 0 passes.
  if (!address || !length || *address >= kFlashAddressSpace ||
      *length > kFlashAddressSpace - *address) {
    err << "ririzuvctl: ADDR and LEN must lie within the flash's 8 MiB address space\n";
    return kExitUsage;
  }
  // Only the start must be aligned; a length that is not a multiple of 128 still reads, because
  // units rounds up.
  if (*address % kFlashRwUnit != 0) {
    err << "ririzuvctl: ADDR must be a multiple of 128 (the flash is read in 128-byte units)\n";
    return kExitUsage;
  }
  if (o.output_file.empty()) {
    err << "ririzuvctl: flash read needs -o FILE\n";
    return kExitUsage;
  }
  // A read takes long; finding out afterwards that the file cannot be written wastes it.
  std::string file_error;
  if (!CheckOutputPath(o.output_file, &file_error)) {
    err << "ririzuvctl: " << file_error << "\n";
    return kExitFailure;
  }
  const auto drive = ResolveDrive(s, o, err);
  if (!drive) return kExitFailure;

  // A drive that is no enclosure would cost nine 3-second attempts per unit: ask first.
  ReplySector identify{};
  const ControllerResult answer = s.channel().QueryControllerOn(*drive, query::kIdentify, identify);
  if (answer != ControllerResult::kDone) {
    err << "ririzuvctl: drive " << *drive << " does not answer as an enclosure (result "
        << HexByte(ToByte(answer)) << ")\n";
    return kExitFailure;
  }

  // Rounds up to whole units: length 200 gives (200 + 127) / 128 = 2 units.
  const uint32_t units = static_cast<uint32_t>((*length + kFlashRwUnit - 1) / kFlashRwUnit);
  const bool show_progress = StderrIsTerminal();
  // Starts at a count no read reaches, so the first tick always prints, even at 0 units done.
  uint32_t shown = ~0u;
  s.progress() = 0;
  // Repaints only when the count has changed; the leading \r overwrites the same terminal line.
  s.ui().set_tick([&] {
    const uint32_t done = s.progress();
    if (!show_progress || done == shown) return;
    shown = done;
    err << "\rreading flash: " << done << "/" << units << " units (" << done * 100 / units << "%)"
        << std::flush;
  });
  // Retries are worth seeing while they happen, on a terminal or not.
  s.ui().set_on_panel([&](int panel, const std::string& text) {
    if (panel != kMessagePanel) return;
    // Ends the half-written progress line so the message starts on its own line.
    if (show_progress) err << "\n";
    err << "ririzuvctl: " << text << "\n";
  });
  std::vector<uint8_t> data(*length);
  const FlashTarget target{.locked_drive = *drive};
  const bool ok = s.flash().ReadSPI(target, static_cast<uint32_t>(*address),
                                    static_cast<uint32_t>(*length), data);
  // Both handlers capture locals by reference, so they are cleared before any later return leaves
  // this frame.
  s.ui().set_tick(nullptr);
  s.ui().set_on_panel(nullptr);
  // Moves past the last progress line, which was printed with no newline.
  if (show_progress && units > 0) err << "\n";
  if (!ok) {
    err << "ririzuvctl: flash read failed\n";
    return kExitFailure;
  }
  if (!WriteOutputFile(o.output_file, data, &file_error)) {
    err << "ririzuvctl: " << file_error << "\n";
    return kExitFailure;
  }
  out << "read " << *length << " bytes from flash address " << FlashAddressText(*address)
      << " into " << o.output_file << "\n";
  return kExitOk;
}

}  // namespace ririzuv::cli
