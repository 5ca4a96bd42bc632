// The product's persisted settings: named keys holding typed values (text, integer, bytes),
// one JSON file per key in the settings folder. Reads say whether a value is there and of the
// asked type; a damaged file is reported once and read as an absent key.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/folders.h"

namespace ririzuv {

enum class SettingStatus { kOk, kAbsent, kWrongType };

template <typename T>
struct SettingRead {
  SettingStatus status = SettingStatus::kAbsent;
  T value{};
  bool ok() const { return status == SettingStatus::kOk; }
};

class SettingsStore {
 public:
  explicit SettingsStore(std::filesystem::path folder = SettingsFolder());

  const std::filesystem::path& folder() const { return folder_; }
  // The file that holds `key`: every character other than letters, digits, '_' and '-' is
  // written as %XX, except the path separator '\', which becomes '.'.
  std::filesystem::path KeyFile(std::string_view key) const;

  [[nodiscard]] bool KeyExists(std::string_view key) const;
  // Names in the order they were first written.
  [[nodiscard]] std::vector<std::string> ValueNames(std::string_view key) const;

  [[nodiscard]] SettingRead<std::string> ReadString(std::string_view key,
                                                    std::string_view name) const;
  // Integers hold any int64 value, so unsigned 32-bit values fit unchanged.
  [[nodiscard]] SettingRead<int64_t> ReadInteger(std::string_view key, std::string_view name) const;
  [[nodiscard]] SettingRead<std::vector<uint8_t>> ReadBinary(std::string_view key,
                                                             std::string_view name) const;

  // Writes create the folder (0700) and the key as needed and replace the file atomically
  // (mode 0600). False when the file could not be written; TakeError() says why. Writing to a
  // damaged key sets the damaged file aside as "<file>.damaged" and starts the key afresh.
  [[nodiscard]] bool CreateKey(std::string_view key);
  [[nodiscard]] bool WriteString(std::string_view key, std::string_view name,
                                 std::string_view value);
  [[nodiscard]] bool WriteInteger(std::string_view key, std::string_view name, int64_t value);
  [[nodiscard]] bool WriteBinary(std::string_view key, std::string_view name,
                                 std::span<const uint8_t> value);
  // True when the value or key is gone afterwards, whether or not it was there.
  [[nodiscard]] bool DeleteValue(std::string_view key, std::string_view name);
  [[nodiscard]] bool DeleteKey(std::string_view key);

  // The last problem met (a damaged file, a failed write), emptied by the call. Empty when
  // there was none.
  [[nodiscard]] std::string TakeError();

 private:
  struct Loaded;
  void RemoveLeftoverTemporaryFiles() const;
  Loaded Load(std::string_view key) const;
  bool Store(std::string_view key, Loaded& loaded);
  template <typename Apply>
  bool Update(std::string_view key, Apply apply);
  template <typename T, typename Convert>
  SettingRead<T> ReadTyped(std::string_view key, std::string_view name, const char* type,
                           Convert convert) const;

  std::filesystem::path folder_;
  mutable std::mutex mutex_;
  mutable std::string error_;
};

}  // namespace ririzuv
