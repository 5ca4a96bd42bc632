#include "firmware/image_file.h"

#include <cstdio>
#include <filesystem>
#include <optional>

namespace ririzuv {
namespace {

class DiskImageFile final : public ImageFile {
 public:
  ~DiskImageFile() override { Close(); }
  bool Open(const std::string& path) override {
    Close();
    // A regular file only: opening a FIFO waits for a writer for ever, and a device such as
    // /dev/zero has no size to check, so either would pass for a file that is not an image.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(std::filesystem::status(path, ec)) || ec) return false;
    file_ = std::fopen(path.c_str(), "rb");
    return file_ != nullptr;
  }
  std::optional<uint64_t> Size() override {
    if (!file_ || std::fseek(file_, 0, SEEK_END) != 0) return std::nullopt;
    const long end = std::ftell(file_);
    if (end < 0) return std::nullopt;
    return static_cast<uint64_t>(end);
  }
  bool ReadAt(uint64_t offset, std::span<uint8_t> out) override {
    if (!file_ || std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0) return false;
    return std::fread(out.data(), 1, out.size(), file_) == out.size();
  }
  void Close() override {
    if (file_) std::fclose(file_);
    file_ = nullptr;
  }

 private:
  std::FILE* file_ = nullptr;
};

}  // namespace

std::unique_ptr<ImageFile> MakeDiskImageFile() { return std::make_unique<DiskImageFile>(); }

}  // namespace ririzuv
