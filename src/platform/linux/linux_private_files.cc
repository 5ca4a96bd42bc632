/*
 * Creates folders that only their owner can open, and replaces files by writing a temporary next
 * to them and renaming it over the target, so a reader sees either the old or the whole new
 * contents. Both functions return false on failure and put a message with the system's error text
 * into *error.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/private_files.h"

namespace ririzuv {
namespace {

namespace fs = std::filesystem;

bool Failed(std::string* error, const std::string& what, int error_number) {
  *error = what + ": " + std::strerror(error_number);
  return false;
}

}  // namespace

bool CreatePrivateFolder(const fs::path& folder, std::string* error) {
  if (folder.empty()) return Failed(error, "no folder given", ENOENT);
  // Walk down from the first missing ancestor so only folders made here get 0700.
  std::vector<fs::path> missing;
  struct stat info {};
  // For /a/b/c where only /a exists, this pushes /a/b/c and /a/b and stops at /a; the loop below
  // then makes /a/b first, then /a/b/c.
  for (fs::path p = folder; !p.empty(); p = p.parent_path()) {
    if (stat(p.c_str(), &info) == 0) {
      if (!S_ISDIR(info.st_mode)) return Failed(error, "cannot use " + p.string(), ENOTDIR);
      break;
    }
    missing.push_back(p);
    // The parent of "/" is itself, so this ends the walk there; a relative path ends instead when
    // its parent becomes empty.
    if (p == p.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    // EEXIST is tolerated in case another process made the folder in between; such a folder keeps
    // its own mode.
    if (mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) {
      return Failed(error, "cannot create " + it->string(), errno);
    }
  }
  return true;
}

bool WriteFileAtomically(const fs::path& path, std::string_view contents, std::string* error,
                         unsigned mode) {
  // The temporary sits in the target's folder, so the rename stays within one filesystem.
  std::string temp = path.string() + ".XXXXXX";
  // mkstemp creates the file 0600 and never follows or reuses an existing name.
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return Failed(error, "cannot create a file in " + path.parent_path().string(), errno);
  size_t done = 0;
  while (done < contents.size()) {
    const ssize_t n = write(fd, contents.data() + done, contents.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int e = n < 0 ? errno : EIO;
      close(fd);
      unlink(temp.c_str());
      return Failed(error, "cannot write " + temp, e);
    }
    done += static_cast<size_t>(n);
  }
  // The mode is set and the data flushed before the rename, so the final name never shows a file
  // with the wrong mode or unflushed contents.
  if (fchmod(fd, static_cast<mode_t>(mode)) != 0 || fsync(fd) != 0) {
    const int e = errno;
    close(fd);
    unlink(temp.c_str());
    return Failed(error, "cannot write " + temp, e);
  }
  if (close(fd) != 0) {
    const int e = errno;
    unlink(temp.c_str());
    return Failed(error, "cannot write " + temp, e);
  }
  if (rename(temp.c_str(), path.c_str()) != 0) {
    const int e = errno;
    unlink(temp.c_str());
    return Failed(error, "cannot replace " + path.string(), e);
  }
  // The rename itself lives in the folder; flush it too so the new name survives a crash.
  const fs::path parent = path.has_parent_path() ? path.parent_path() : fs::path(".");
  const int dir = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    // A failing folder flush is ignored, because the new file is already in place.
    fsync(dir);
    close(dir);
  }
  return true;
}

}  // namespace ririzuv
