// Creating a file that must not exist yet, atomically: two writers racing for one name never
// both win, and an earlier file is never overwritten.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace ririzuv {

enum class NewFileOutcome { kWritten, kExists, kFailed };

// Creates `path` only if nothing has that name (mode 0600), writes `bytes` and closes it.
// kExists leaves the existing file alone; kFailed sets `error`.
[[nodiscard]] NewFileOutcome WriteNewFile(const std::filesystem::path& path,
                                          std::span<const uint8_t> bytes, std::string* error);

}  // namespace ririzuv
