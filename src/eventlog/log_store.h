// Where the daily log files live and how they are read and replaced. The folder store keeps them
// in one folder and replaces a file atomically, so a crash or a full disk mid-write leaves the
// old file or the new one, never a torn or empty one. Tests put a store of their own in its place.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ririzuv::eventlog {

enum class LogLoad { kMissing, kLoaded, kUnreadable };

// A day's log is rewritten whole at every change, so a file far beyond what a day can hold (an
// enclosure flapping at every poll writes about 2 MiB) is not taken on: it counts as unreadable
// and is left as it is.
inline constexpr std::uintmax_t kMaxLogFileSize = 16u << 20;

class LogStore {
 public:
  virtual ~LogStore() = default;
  // True also when it cannot be told whether the file is there: a file that may exist is never
  // started afresh over.
  virtual bool Exists(const std::string& file_name) = 0;
  virtual LogLoad Load(const std::string& file_name, std::vector<std::string>& lines) = 0;
  virtual bool Save(const std::string& file_name, std::string_view contents,
                    std::string* error) = 0;
};

// Log text as lines: breaks are CR LF, LF or a lone CR; a last line without a break counts.
std::vector<std::string> SplitLogText(std::string_view text);
// Every line followed by CR LF, no encoding mark.
std::string JoinLogLines(const std::vector<std::string>& lines);

class FolderLogStore final : public LogStore {
 public:
  explicit FolderLogStore(std::filesystem::path folder) : folder_(std::move(folder)) {}
  bool Exists(const std::string& file_name) override;
  LogLoad Load(const std::string& file_name, std::vector<std::string>& lines) override;
  bool Save(const std::string& file_name, std::string_view contents, std::string* error) override;
  const std::filesystem::path& folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
  std::vector<std::string> swept_;  // day files whose stale temporary files were removed
};

// The folder a session keeps its log in: the program folder, or its "virtual" subfolder for a
// session on the virtual enclosure (whose events never belong in the real log).
std::filesystem::path LogFolder(const std::filesystem::path& program_folder, bool virtual_session);

// Reads a whole file; false when it cannot be opened or read.
bool ReadWholeFile(const std::filesystem::path& path, std::string& contents);

}  // namespace ririzuv::eventlog
