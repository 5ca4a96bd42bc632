// SMART dump files: the raw READ DATA and READ THRESHOLDS blocks of the first enclosure written
// to numbered files ("dSMART00.bin" .. "dSMART0Z.bin", "sSMART00.bin" ..) in the program folder,
// never over an earlier dump, so a technician sees exactly the bytes the page rated.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

#include "form/ui_port.h"
#include "smart/smart_store.h"

namespace ririzuv {

inline constexpr char kDataDumpName[] = "dSMART00.bin";
inline constexpr char kThresholdDumpName[] = "sSMART00.bin";

// Writes `data` under the first free name of the series `name_template` in `folder` and reports
// it in status panel 4 ("Svae File OK :" + path, or "Create File Error" + path when all 36 names
// are taken); a file that cannot be created is reported in a message box. The path written, or
// nothing.
std::optional<std::filesystem::path> SaveDumpFile(const std::filesystem::path& folder,
                                                  std::string_view name_template,
                                                  std::span<const uint8_t> data, UiPort& ui);

struct SmartDumpPaths {
  std::optional<std::filesystem::path> data;
  std::optional<std::filesystem::path> thresholds;
};

// The two dumps of enclosure slot 0, data first; each picks its own free name.
SmartDumpPaths SaveSmartDumps(const std::filesystem::path& folder, const SmartStore& store,
                              UiPort& ui);

// Where dumps go: the program folder; a run on the virtual enclosure keeps its dumps apart in its
// "virtual" folder (beside its log), so they are never taken for a real disk's.
std::filesystem::path SmartDumpFolder(bool virtual_run);

}  // namespace ririzuv
