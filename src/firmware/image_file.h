// Reading a firmware image file: a seam so tests can make chosen bytes unreadable.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace ririzuv {

class ImageFile {
 public:
  virtual ~ImageFile() = default;
  // False when the file cannot be opened for reading. Closes a file opened before.
  virtual bool Open(const std::string& path) = 0;
  // The file's length; nothing when it cannot be told.
  virtual std::optional<uint64_t> Size() = 0;
  // Reads exactly out.size() bytes at `offset`; false on any shortfall or error.
  virtual bool ReadAt(uint64_t offset, std::span<uint8_t> out) = 0;
  virtual void Close() = 0;
};

// Ordinary files through the C library.
std::unique_ptr<ImageFile> MakeDiskImageFile();

}  // namespace ririzuv
