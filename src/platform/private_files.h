// Files only the user may read: folders made 0700, files replaced atomically with mode 0600,
// so a crash mid-write leaves the old file or the new one and never half of one.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace ririzuv {

// Creates `folder` and any missing parents, each it creates with mode 0700. True when the
// folder exists afterwards; otherwise `error` says why.
[[nodiscard]] bool CreatePrivateFolder(const std::filesystem::path& folder, std::string* error);

// Writes `contents` to a temporary file beside `path`, flushes it to disk and renames it over
// `path`. The folder must exist. The file gets `mode` (0600 unless a caller says otherwise).
[[nodiscard]] bool WriteFileAtomically(const std::filesystem::path& path, std::string_view contents,
                                       std::string* error, unsigned mode = 0600);

}  // namespace ririzuv
