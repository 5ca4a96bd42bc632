// ririzuvctl firmware check|upgrade: the upgrade page's load and upgrade on the command line.
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/console_upgrade_view.h"
#include "cli/json_text.h"
#include "enclosure/status_texts.h"
#include "firmware/firmware_image.h"
#include "firmware/firmware_upgrade.h"
#include "firmware/flash_size_probe.h"
#include "firmware/image_file.h"
#include "firmware/upgrade_page.h"
#include "platform/interrupt_signal.h"
#include "platform/output_file.h"
#include "platform/terminal.h"

namespace ririzuv::cli {
namespace {

// Printed for any argument list that is not a subcommand word followed by exactly one file path.
constexpr char kFirmwareUsage[] =
    "ririzuvctl: usage: firmware check FILE | firmware upgrade FILE [--yes] [--backup OUT.bin]\n";

// A UiPort in front of the console that remembers the last box, for the verdict and JSON.
class RememberingUi final : public UiPort {
 public:
  // Forwards every call to the console UI and keeps the text of the latest message box, so a
  // refusal the loader showed can be given again in the verdict and the JSON.
  explicit RememberingUi(UiPort& inner) : inner_(inner) {}
  void ShowMessage(std::string_view text, std::string_view caption, MessageIcon icon) override {
    // Only the text is kept; the caption and icon are dropped, and each new box replaces the one
    // before.
    last_box = std::string(text);
    inner_.ShowMessage(text, caption, icon);
  }
  void SetStatusPanel(int panel, std::string_view text) override {
    inner_.SetStatusPanel(panel, text);
  }
  void ProcessPendingEvents() override { inner_.ProcessPendingEvents(); }
  std::string PanelText(int panel) const override { return inner_.PanelText(panel); }
  std::string last_box;

 private:
  UiPort& inner_;
};

using Chosen = ChosenEnclosure;

// The enclosure named by --drive, or the first found; detection gives its slot as the window
// would have it.
std::optional<Chosen> ChooseEnclosure(CliSession& s, const CliOptions& o, std::ostream& err) {
  // Slots are tried in detection order; the first whose drive matches --drive, or simply the first
  // one when no drive is named, is chosen by its slot index.
  const DetectionTables& t = s.Detect();
  for (int i = 0; i < t.count; ++i) {
    if (o.drive && t.slots[i].drive() != *o.drive) continue;
    return ChosenEnclosureAt(t, i);
  }
  // A named drive that detection did not list gets its own message, so it is not taken for an
  // empty system.
  if (o.drive) {
    err << "ririzuvctl: drive " << *o.drive << " is no enclosure that answers\n";
  } else {
    err << "ririzuvctl: no enclosure found; name a drive with --drive N\n";
  }
  // As in ResolveDrive, the reasons why drives could not be opened follow the message.
  for (const auto& r : UnopenableDrives(s)) err << "ririzuvctl: " << r << "\n";
  return std::nullopt;
}

// Everything the upgrade checks before it erases, in its order; `refusal` is the text the
// window would show for the first check that fails.
struct Verdict {
  std::vector<uint8_t> bytes;         // the file as read, for the report
  bool readable = false;              // opened and read whole: the fields below describe it
  // Kept even when the file is too large to read, so the report can still give its size.
  std::optional<uint64_t> file_size;  // when it could be opened
  // LoadFirmwareImage accepted the file into the image; until then the later checks are not run.
  bool loaded = false;
  // CheckProduct's outcome on the bytes read here, which may be empty.
  ProductCheck product;
  bool flash_type_match = false;
  // Set only when the flash-type check let the evaluation go on and the controller answered the
  // size probe.
  std::optional<uint32_t> flash_size;
  // All checks passed; refusal stays empty in that case.
  bool proceed = false;
  std::string refusal;
};

// Reads the file raw for the report, then runs the loader and the checks in the order the upgrade
// runs them, returning at the first refusal. The loader fills `image`, which the caller passes on
// to the upgrade.
Verdict Evaluate(CliSession& s, const Chosen& c, const std::string& path, FirmwareImage& image) {
  Verdict v;
  {
    auto file = MakeDiskImageFile();
    if (file->Open(path)) {
      v.file_size = file->Size();
      // Only a file no larger than kFlashAddressSpace is read; a larger one leaves bytes empty and
      // readable false.
      if (auto size = v.file_size; size && *size <= kFlashAddressSpace) {
        v.bytes.resize(*size);
        v.readable = file->ReadAt(0, v.bytes);
        // A failed read keeps no partial bytes, so Report treats the header as unread.
        if (!v.readable) v.bytes.clear();
      }
    }
  }
  // The loader talks through RememberingUi so its refusal box can become the verdict's text; it
  // gets a null page view because nothing is drawn during a check.
  RememberingUi ui(s.ui());
  NullUpgradePageView view;
  ImageCheckTarget target{c.device.enclosure.bridge_kind, c.identification};
  // The loader gets a file object of its own, since the one used for the raw read was released at
  // the end of the block above.
  auto file = MakeDiskImageFile();
  v.loaded = LoadFirmwareImage(path, *file, target, ui, view, image);
  // CheckProduct runs even when loading failed, so the report still shows the codes of whatever
  // bytes were read.
  v.product = CheckProduct(v.bytes, target);
  if (!v.loaded) {
    v.refusal = ui.last_box;
    return v;
  }
  const EnclosureSlot& slot = c.device.enclosure;
  v.flash_type_match = CheckFlashType(slot, image);
  // A flash-type mismatch is refused only for bridge kind 0; every other bridge kind goes on to
  // the size check.
  if (!v.flash_type_match && slot.bridge_kind == 0) {
    v.refusal = "Incorrect Firmware Type! " + FlashTypeText(slot.flash_type, image.flash_type());
    return v;
  }
  // The flash size comes from the controller over the channel; a probe without an answer refuses
  // the upgrade.
  v.flash_size = ProbeFlashSize(s.channel(), slot.drive());
  if (!v.flash_size) {
    v.refusal = upgrade_text::kFlashUnknown;
    return v;
  }
  // An image larger than the probed flash is refused: for example, a 600000-byte image for a
  // 524288-byte flash.
  if (image.size() > *v.flash_size) {
    v.refusal = TooLargeText(image.size(), *v.flash_size);
    return v;
  }
  v.proceed = true;
  return v;
}

// The word for the GUID and signature lines of the text report.
std::string YesNo(bool b) { return b ? "ok" : "wrong"; }

// Upper-case hex without a prefix: 6699 becomes "1A2B".
std::string Hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%X", v);
  return text;
}

void Report(const Verdict& v, const Chosen& c, const std::string& path, bool json,
            std::ostream& out) {
  // False when the file was not read or is empty; the GUID and signature checks are then reported
  // as wrong, not run.
  const bool header_read = !v.bytes.empty();
  const EnclosureSlot& slot = c.device.enclosure;
  // The image's flash-type byte, or 0 when the file is too short to hold it.
  const uint8_t bin = v.bytes.size() > image_at::kFlashType ? v.bytes[image_at::kFlashType] : 0;
  if (json) {
    nlohmann::json j;
    j["file"] = Latin1ToUtf8(path);
    j["drive"] = slot.drive();
    j["bridge_kind"] = slot.bridge_kind;
    j["readable"] = v.readable;
    // For a file that was not read, JSON gives only its size (null when it could not be opened),
    // proceed false and the refusal.
    if (!v.readable) {
      j["size"] = v.file_size ? nlohmann::json(*v.file_size) : nlohmann::json(nullptr);
      j["proceed"] = false;
      j["refusal"] = Latin1ToUtf8(v.refusal);
      out << DumpJson(j) << "\n";
      return;
    }
    j["size"] = v.bytes.size();
    // The first seven characters of the checksum text are dropped, the same as in the text report
    // below.
    j["checksum"] = ChecksumText(ImageChecksum(v.bytes)).substr(7);
    j["guid"] = header_read && HasImageGuid(v.bytes);
    j["signature"] = header_read && HasMetadataSignature(v.bytes);
    if (v.product.applies) {
      j["product"] = {{"controller_code", Hex(v.product.controller_code)},
                      {"image_code", Hex(v.product.image_code)},
                      {"compared", v.product.compared},
                      {"passed", v.product.passed}};
    } else {
      j["product"] = nullptr;
    }
    // "spi" is the type found in the enclosure and "bin" the byte in the file; "match" compares
    // the two directly, whatever the bridge kind.
    j["flash_type"] = {{"spi", HexByte(slot.flash_type)},
                       {"bin", HexByte(bin)},
                       {"match", slot.flash_type == bin}};
    j["flash_size"] = v.flash_size ? nlohmann::json(*v.flash_size) : nlohmann::json(nullptr);
    j["proceed"] = v.proceed;
    j["refusal"] = Latin1ToUtf8(v.refusal);
    out << DumpJson(j) << "\n";
    return;
  }
  if (!v.readable) {
    // Nothing of an unread file can be told: no checksum, GUID or type to show.
    out << "file:        " << path << " ("
        << (v.file_size ? std::to_string(*v.file_size) + " bytes, not read" : "cannot be read")
        << ")\n";
    out << "verdict:     refused: " << v.refusal << "\n";
    return;
  }
  out << "file:        " << path << " (" << v.bytes.size() << " bytes)\n";
  out << "checksum:    " << ChecksumText(ImageChecksum(v.bytes)).substr(7) << "\n";
  out << "GUID:        " << YesNo(header_read && HasImageGuid(v.bytes)) << "\n";
  out << "signature:   " << YesNo(header_read && HasMetadataSignature(v.bytes)) << "\n";
  if (!v.product.applies) {
    // The unary plus prints the bridge kind as a number rather than as a character.
    out << "product:     not checked for bridge kind " << +slot.bridge_kind << "\n";
  } else {
    char codes[64];
    std::snprintf(codes, sizeof codes, "F:%X C:%X", v.product.controller_code,
                  v.product.image_code);
    // A failed product check comes first; a check that passed without comparing says that there
    // was no code to compare.
    out << "product:     " << codes << ", "
        << (!v.product.passed    ? "not for this product"
            : v.product.compared ? "product codes match"
                                 : "no product code to compare")
        << "\n";
  }
  // The mismatch wording follows Evaluate: only bridge kind 0 is refused for it.
  out << "flash type:  " << FlashTypeText(slot.flash_type, bin) << ", "
      << (slot.flash_type == bin  ? "match"
          : slot.bridge_kind == 0 ? "mismatch"
                                  : "mismatch (bridge kind 1 goes on)")
      << "\n";
  if (v.flash_size) out << "flash size:  " << *v.flash_size << " bytes\n";
  out << "verdict:     " << (v.proceed ? "the upgrade would go ahead" : "refused: " + v.refusal)
      << "\n";
}

// Reads one line from standard input: only "y", "Y" or "yes" accept; any other answer or the end
// of input declines.
bool Confirm(const Chosen& c, const std::string& path, std::ostream& err) {
  err << "Upgrade the firmware of drive " << c.device.enclosure.drive() << " with " << path
      << "?\nThe enclosure must stay connected and powered until the upgrade ends. [y/N] "
      << std::flush;
  std::string answer;
  if (!std::getline(std::cin, answer)) return false;
  return answer == "y" || answer == "Y" || answer == "yes";
}

// Reads the whole flash, sized by a probe, into memory and writes it to the file. Every failure is
// told together with "nothing was upgraded" and returns false, so Upgrade stops before anything is
// erased.
bool Backup(CliSession& s, const Chosen& c, const std::string& out_file, std::ostream& err) {
  // The same rules as a flash dump: the path is checked before the long read, and a device or
  // folder is never replaced by the file.
  std::string error;
  if (!CheckOutputPath(out_file, &error)) {
    err << "ririzuvctl: backup: cannot write " << out_file << ": " << error
        << "; nothing was upgraded\n";
    return false;
  }
  const int drive = c.device.enclosure.drive();
  const std::optional<uint32_t> size = ProbeFlashSize(s.channel(), drive);
  if (!size) {
    err << "ririzuvctl: backup: " << upgrade_text::kFlashUnknown << "\n";
    return false;
  }
  std::vector<uint8_t> data(*size);
  const bool terminal = StderrIsTerminal();
  // The count of read units shown on the progress line: for example, a 524288-byte flash in
  // 4096-byte units shows "done/128".
  const uint32_t units = *size / kFlashRwUnit;
  // The shared counter starts at zero so the progress line counts this read only.
  s.progress() = 0;
  uint32_t shown = ~0u;
  // The tick draws only on a terminal and only when the count has changed, so repeated ticks do
  // not rewrite the same line.
  s.ui().set_tick([&] {
    const uint32_t done = s.progress();
    if (!terminal || done == shown) return;
    shown = done;
    err << "\rbackup: reading flash " << done << "/" << units << std::flush;
  });
  const FlashTarget target{.locked_drive = drive};
  const bool ok = s.flash().ReadSPI(target, 0, *size, data);
  // The tick is removed as soon as the read ends, since it captures locals of this function by
  // reference.
  s.ui().set_tick(nullptr);
  // Ends the "\r" progress line so the next message starts on a line of its own.
  if (terminal) err << "\n";
  if (!ok) {
    // The reason of the failure is taken from the message panel of the console UI.
    err << "ririzuvctl: backup: flash read failed (" << s.ui().panel(kMessagePanel)
        << "); nothing was upgraded\n";
    return false;
  }
  if (!WriteOutputFile(out_file, data, &error)) {
    err << "ririzuvctl: backup: cannot write " << out_file << ": " << error
        << "; nothing was upgraded\n";
    return false;
  }
  err << "backup: " << *size << " bytes of flash saved to " << out_file << "\n";
  return true;
}

const char* OutcomeWord(UpgradeOutcome o) {
  switch (o) {
    case UpgradeOutcome::kBusy:
      return "busy";
    case UpgradeOutcome::kNoImage:
      return "no_image";
    case UpgradeOutcome::kNoDevice:
      return "no_device";
    case UpgradeOutcome::kWrongFlashType:
      return "wrong_flash_type";
    case UpgradeOutcome::kFlashUnknown:
      return "flash_unknown";
    case UpgradeOutcome::kTooLarge:
      return "too_large";
    case UpgradeOutcome::kEraseFailed:
      return "erase_failed";
    case UpgradeOutcome::kProgramFailed:
      return "program_failed";
    case UpgradeOutcome::kVerifyReadFailed:
      return "verify_read_failed";
    case UpgradeOutcome::kVerifyMismatch:
      return "verify_mismatch";
    case UpgradeOutcome::kDone:
      return "done";
  }
  return "unknown";
}

int Upgrade(CliSession& s, const CliOptions& o, const Chosen& c, const std::string& path,
            FirmwareImage& image, std::ostream& out, std::ostream& err) {
  // Without --yes the user is asked; when standard input is no terminal nobody can answer, so the
  // command line counts as wrong.
  if (!o.yes) {
    if (!StdinIsTerminal()) {
      err << "ririzuvctl: firmware upgrade asks before it erases anything, and standard input "
             "is no terminal; add --yes to go ahead without the question\n";
      return kExitUsage;
    }
    if (!Confirm(c, path, err)) {
      err << "ririzuvctl: not upgraded\n";
      return kExitFailure;
    }
  }
  // The backup is taken after the question and before the upgrade starts; a failed backup stops
  // the command.
  if (!o.backup_file.empty() && !Backup(s, c, o.backup_file, err)) return kExitFailure;

  // A busy flag and upgrade slot for this run alone, handed to FirmwareUpgrade together with the
  // shared progress counter that the view draws.
  std::atomic<uint8_t> busy{0};
  std::atomic<int> lock{kNoUpgradeSlot};
  const bool terminal = StderrIsTerminal();
  ConsoleUpgradeView view(err, terminal, s.progress());
  FirmwareUpgrade upgrade(s.channel(), s.flash(), view, {busy, lock, s.progress()});
  // Stopping half-way leaves a controller that may not start again: Ctrl-C and SIGTERM are
  // refused while the flash is being written, as the window refuses to close.
  WatchInterruptSignals();
  // Each tick takes any pending interrupt request and answers it with the busy text instead of
  // stopping, then redraws the bar.
  s.ui().set_tick([&] {
    if (ConsumeInterruptRequest()) {
      view.BreakLine();
      err << upgrade_text::kBusy << "\n";
    }
    view.Draw();
  });
  // Only message panel texts that contain " times, Address = " are echoed, each on a fresh line
  // below the bar.
  s.ui().set_on_panel([&](int panel, const std::string& text) {
    // Retries are worth seeing while they happen.
    if (panel == kMessagePanel && text.find(" times, Address = ") != std::string::npos) {
      view.BreakLine();
      err << "ririzuvctl: " << text << "\n";
    }
  });
  const UpgradeOutcome outcome = upgrade.UpgradeFirmware(image, c.device);
  // Both callbacks are removed once the upgrade returns, since they capture the view and locals of
  // this function.
  s.ui().set_tick(nullptr);
  s.ui().set_on_panel(nullptr);
  const bool done = outcome == UpgradeOutcome::kDone;
  if (o.json) {
    nlohmann::json j;
    j["drive"] = c.device.enclosure.drive();
    j["file"] = Latin1ToUtf8(path);
    j["outcome"] = OutcomeWord(outcome);
    // On failure the message panel holds the text the upgrade left, which becomes the JSON
    // message.
    j["message"] =
        Latin1ToUtf8(done ? std::string(upgrade_text::kSuccess) : s.ui().panel(kMessagePanel));
    if (!o.backup_file.empty()) j["backup"] = Latin1ToUtf8(o.backup_file);
    out << DumpJson(j) << "\n";
  } else if (done) {
    out << "drive " << c.device.enclosure.drive() << ": firmware upgraded with " << path << " ("
        << image.size() << " bytes, " << ChecksumText(ImageChecksum(image.bytes)) << ")\n";
  }
  return done ? kExitOk : kExitFailure;
}

}  // namespace

int RunFirmware(CliSession& s, const CliOptions& o, std::ostream& out, std::ostream& err) {
  // Exactly two arguments: "check" or "upgrade", then the file path.
  if (o.args.size() != 2 || (o.args[0] != "check" && o.args[0] != "upgrade")) {
    err << kFirmwareUsage;
    return kExitUsage;
  }
  const bool upgrading = o.args[0] == "upgrade";
  // --yes and --backup are refused on check, so a check is never mistaken for an upgrade.
  if (!upgrading && (o.yes || !o.backup_file.empty())) {
    err << "ririzuvctl: --yes and --backup belong to firmware upgrade\n";
    return kExitUsage;
  }
  const std::string& path = o.args[1];
  const std::optional<Chosen> chosen = ChooseEnclosure(s, o, err);
  if (!chosen) return kExitFailure;
  FirmwareImage image;
  const Verdict verdict = Evaluate(s, *chosen, path, image);
  // A check only reports; its exit code is success just when the upgrade would go ahead.
  if (!upgrading) {
    Report(verdict, *chosen, path, o.json, out);
    return verdict.proceed ? kExitOk : kExitFailure;
  }
  if (!verdict.proceed) {
    // The loader showed its own box; the later checks say theirs as the upgrade would.
    if (verdict.loaded) s.ui().ShowMessage(verdict.refusal, "Message", MessageIcon::kNone);
    // JSON gives the outcome "refused" with the same refusal text, which OutcomeWord has no word
    // for.
    if (o.json) {
      out << DumpJson({{"drive", chosen->device.enclosure.drive()},
                       {"file", Latin1ToUtf8(path)},
                       {"outcome", "refused"},
                       {"message", Latin1ToUtf8(verdict.refusal)}})
          << "\n";
    }
    return kExitFailure;
  }
  // Upgrade gets the image the loader filled during the check, so the file is not loaded a second
  // time.
  return Upgrade(s, o, *chosen, path, image, out, err);
}

}  // namespace ririzuv::cli
