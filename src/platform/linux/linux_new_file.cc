/*
 * Writes bytes to a file that must not exist yet. It is created 0600 with O_EXCL, so an existing
 * file is reported as kExists and never overwritten. If writing or closing fails, the partly
 * written file is removed and the reason goes into error.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/new_file.h"

namespace ririzuv {

NewFileOutcome WriteNewFile(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                            std::string* error) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    // For kExists, error is left untouched.
    if (errno == EEXIST) return NewFileOutcome::kExists;
    *error = std::strerror(errno);
    return NewFileOutcome::kFailed;
  }
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    // An interrupted write is retried; a short one continues from done.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A half-written dump would mislead whoever reads it later: take the name back.
      *error = n < 0 ? std::strerror(errno) : "nothing written";
      close(fd);
      unlink(path.c_str());
      return NewFileOutcome::kFailed;
    }
    done += static_cast<size_t>(n);
  }
  if (close(fd) != 0) {
    *error = std::strerror(errno);
    unlink(path.c_str());
    return NewFileOutcome::kFailed;
  }
  return NewFileOutcome::kWritten;
}

}  // namespace ririzuv
