/*
 * Reads and writes the daily log files. SplitLogText and JoinLogLines convert between text and
 * lines, and ReadWholeFile reads raw bytes. FolderLogStore applies the size limit on load and,
 * before a file name's first save by that store, removes leftover temporary files beside it.
 */
#include "eventlog/log_store.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/private_files.h"

namespace ririzuv::eventlog {

namespace fs = std::filesystem;

// E.g. "a\r\nb\rc" gives a, b and c, and "a\n\nb" keeps the empty middle line. A final break adds
// no empty line, and empty text gives no lines.
std::vector<std::string> SplitLogText(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.emplace_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

std::string JoinLogLines(const std::vector<std::string>& lines) {
  size_t size = 0;
  // Two bytes per line for CR LF, so the string is allocated once.
  for (const std::string& l : lines) size += l.size() + 2;
  std::string out;
  out.reserve(size);
  for (const std::string& l : lines) {
    out += l;
    out += "\r\n";
  }
  return out;
}

bool ReadWholeFile(const fs::path& path, std::string& contents) {
  // A regular file only: a folder opens and reads as empty, and a FIFO waits for a writer.
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) return false;
  contents = std::move(buffer).str();
  return true;
}

bool FolderLogStore::Exists(const std::string& file_name) {
  std::error_code ec;
  const bool exists = fs::exists(folder_ / file_name, ec);
  return exists || ec;
}

LogLoad FolderLogStore::Load(const std::string& file_name, std::vector<std::string>& lines) {
  std::error_code ec;
  const fs::path path = folder_ / file_name;
  // The result is kMissing only when the check itself succeeded; a failed check is kUnreadable.
  if (!fs::exists(path, ec) && !ec) return LogLoad::kMissing;
  std::string text;
  if (ec || !fs::is_regular_file(path, ec)) return LogLoad::kUnreadable;
  const std::uintmax_t size = fs::file_size(path, ec);
  // The size is checked before reading and again after, since the file may grow in between. E.g. a
  // 20 MiB file is refused and left untouched.
  if (ec || size > kMaxLogFileSize || !ReadWholeFile(path, text) || text.size() > kMaxLogFileSize) {
    return LogLoad::kUnreadable;
  }
  lines = SplitLogText(text);
  return LogLoad::kLoaded;
}

bool FolderLogStore::Save(const std::string& file_name, std::string_view contents,
                          std::string* error) {
  if (!CreatePrivateFolder(folder_, error)) return false;
  if (std::find(swept_.begin(), swept_.end(), file_name) == swept_.end()) {
    // A writer killed mid-write leaves its temporary file ("NAME.XXXXXX") behind. Only one
    // process writes this folder, so any such file is stale.
    swept_.push_back(file_name);
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder_, ec)) {
      const std::string name = entry.path().filename().string();
      // A match is the day file's name, a dot and six more characters, as in NAME.log.XXXXXX.
      // Errors while listing or removing are ignored.
      if (name.size() == file_name.size() + 7 && name.starts_with(file_name + ".")) {
        fs::remove(entry.path(), ec);
      }
    }
  }
  return WriteFileAtomically(folder_ / file_name, contents, error);
}

fs::path LogFolder(const fs::path& program_folder, bool virtual_session) {
  return virtual_session ? program_folder / "virtual" : program_folder;
}

}  // namespace ririzuv::eventlog
