#include "smart/smart_dump.h"

#include <string>

#include "platform/folders.h"
#include "platform/new_file.h"
#include "platform/private_files.h"

namespace ririzuv {
namespace {

constexpr size_t kSeriesCharacter = 7;  // the one before ".bin"
constexpr int kMessagePanel = 4;

// 0-8 to the next digit, 9 to A, A-Y to the next letter; nothing after Z.
std::optional<char> NextInSeries(char c) {
  if (c >= '0' && c <= '8') return static_cast<char>(c + 1);
  if (c == '9') return 'A';
  if (c >= 'A' && c <= 'Y') return static_cast<char>(c + 1);
  return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> SaveDumpFile(const std::filesystem::path& folder,
                                                  std::string_view name_template,
                                                  std::span<const uint8_t> data, UiPort& ui) {
  std::string name(name_template);
  for (;;) {
    const std::filesystem::path path = folder / name;
    std::string error;
    // Exclusive creation: the name test and the creation are one step, so two dumps racing for
    // a name cannot both take it and an earlier dump is never overwritten.
    switch (WriteNewFile(path, data, &error)) {
      case NewFileOutcome::kWritten:
        ui.SetStatusPanel(kMessagePanel, "Svae File OK :" + path.string());
        return path;
      case NewFileOutcome::kFailed:
        ui.ShowMessage("Fail to create file", "GetSPIFWInfo:", MessageIcon::kError);
        return std::nullopt;
      case NewFileOutcome::kExists:
        break;
    }
    ui.ProcessPendingEvents();
    const std::optional<char> next =
        name.size() > kSeriesCharacter ? NextInSeries(name[kSeriesCharacter]) : std::nullopt;
    if (!next) {
      ui.SetStatusPanel(kMessagePanel, "Create File Error" + path.string());
      return std::nullopt;
    }
    name[kSeriesCharacter] = *next;
  }
}

SmartDumpPaths SaveSmartDumps(const std::filesystem::path& folder, const SmartStore& store,
                              UiPort& ui) {
  SmartDumpPaths paths;
  paths.data = SaveDumpFile(folder, kDataDumpName, store.EnclosureData(0), ui);
  paths.thresholds = SaveDumpFile(folder, kThresholdDumpName, store.EnclosureThresholds(0), ui);
  return paths;
}

std::filesystem::path SmartDumpFolder(bool virtual_run) {
  if (!virtual_run) return ProgramFolder();
  // The same place a virtual run keeps its log: a "virtual" folder inside the program folder.
  const std::filesystem::path folder =
      (ProgramFolderFrom(ProcessEnvironment()) / "virtual").lexically_normal();
  std::string ignored;  // the first write says why, should the folder be missing
  (void)CreatePrivateFolder(folder, &ignored);
  return folder;
}

}  // namespace ririzuv
