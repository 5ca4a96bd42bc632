// Files the user names on the command line (a flash dump): checked before a long job starts,
// then written whole or not at all, never through a link planted at the temporary name.
#pragma once

#include <filesystem>
#include <span>
#include <string>

namespace ririzuv {

// Whether `path` can be written: its folder exists and is writable, and the path is absent, a
// regular file or a link (which is replaced, not followed). False with the reason in `error`
// otherwise.
[[nodiscard]] bool CheckOutputPath(const std::filesystem::path& path, std::string* error);

// Writes `bytes` to a new temporary file beside `path` (created exclusively, so never through
// an existing file or link), flushes it to disk and renames it over `path`. A failure leaves
// `path` as it was and no temporary file behind; `error` says why.
[[nodiscard]] bool WriteOutputFile(const std::filesystem::path& path,
                                   std::span<const uint8_t> bytes, std::string* error);

}  // namespace ririzuv
