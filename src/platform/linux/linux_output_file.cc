#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string_view>

#include "platform/output_file.h"
#include "platform/private_files.h"

namespace ririzuv {
namespace {

namespace fs = std::filesystem;

fs::path FolderOf(const fs::path& path) {
  return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

// The mode a plain new file would get: 0666 less the umask, which can only be read by setting it.
mode_t NewFileMode() {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

bool CheckOutputPath(const fs::path& path, std::string* error) {
  const fs::path folder = FolderOf(path);
  struct stat info {};
  if (stat(folder.c_str(), &info) != 0) {
    *error = "cannot use the folder " + folder.string() + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISDIR(info.st_mode)) {
    *error = "cannot use the folder " + folder.string() + ": " + std::strerror(ENOTDIR);
    return false;
  }
  if (access(folder.c_str(), W_OK | X_OK) != 0) {
    *error = "cannot write into " + folder.string() + ": " + std::strerror(errno);
    return false;
  }
  // The new file is renamed over the path: a link is replaced, never followed, but a device
  // node, FIFO or socket there is no place for a dump, and renaming over it would remove it.
  if (lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) {
    *error = "cannot write " + path.string() + ": " +
             (S_ISDIR(info.st_mode) ? std::strerror(EISDIR) : "not a regular file");
    return false;
  }
  return true;
}

bool WriteOutputFile(const fs::path& path, std::span<const uint8_t> bytes, std::string* error) {
  if (!CheckOutputPath(path, error)) return false;
  const std::string_view contents(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return WriteFileAtomically(path, contents, error, NewFileMode());
}

}  // namespace ririzuv
