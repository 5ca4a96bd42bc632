// Arbitrary bytes as the file of one settings key, as a hand edit, a full disk or another
// program might leave it: every read must cope, and a write must always leave a usable key.
//
// Besides memory errors, these must hold for any input:
// - the key exists exactly when no error is reported; a damaged key has no values;
// - every value of a key that loads reads as exactly one of the three types;
// - a write succeeds, keeps every value that was readable and adds the written one; a damaged
//   file is set aside as "<file>.damaged".
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/settings_store.h"
#include "platform/temp_folder.h"

namespace {

using ririzuv::SettingsStore;
using ririzuv::SettingStatus;

constexpr const char* kKey = "SOFTWARE\\RI_RIRE_ZEV";
constexpr const char* kWrittenName = "Written";
constexpr const char* kWrittenValue = "by the fuzzer";

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// One private folder for the whole run; each input replaces the key's file.
const std::filesystem::path& Folder() {
  static const ririzuv::testing::TempFolder temp;
  static const std::filesystem::path folder = temp.path() / "settings";
  return folder;
}

// A value as whichever of the three reads accepts it, tagged by type.
struct Value {
  char type = '?';
  std::string string;
  int64_t integer = 0;
  std::vector<uint8_t> binary;
  bool operator==(const Value&) const = default;
};

Value ReadValue(const SettingsStore& store, const std::string& name) {
  const auto s = store.ReadString(kKey, name);
  const auto i = store.ReadInteger(kKey, name);
  const auto b = store.ReadBinary(kKey, name);
  const int ok = s.ok() + i.ok() + b.ok();
  Check(ok == 1);
  for (SettingStatus status : {s.status, i.status, b.status}) {
    Check(status != SettingStatus::kAbsent);
  }
  Value v;
  if (s.ok()) v = {'s', s.value};
  if (i.ok()) v = {'i', {}, i.value};
  if (b.ok()) v = {'b', {}, 0, b.value};
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path& folder = Folder();
  std::filesystem::create_directories(folder);
  SettingsStore store(folder);
  const std::filesystem::path file = store.KeyFile(kKey);
  std::filesystem::path damaged = file;
  damaged += ".damaged";
  std::filesystem::remove(damaged);
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    Check(out.good());
  }

  const bool exists = store.KeyExists(kKey);
  Check(exists == store.TakeError().empty());
  const std::vector<std::string> names = store.ValueNames(kKey);
  Check(exists || names.empty());
  (void)store.TakeError();

  std::vector<Value> values;
  for (const std::string& name : names) values.push_back(ReadValue(store, name));
  if (!exists) Check(store.ReadString(kKey, "Port").status == SettingStatus::kAbsent);
  (void)store.TakeError();

  Check(store.WriteString(kKey, kWrittenName, kWrittenValue));
  Check(store.TakeError().empty() || !exists);  // the write reports a damaged file once more
  Check(std::filesystem::exists(damaged) == !exists);

  SettingsStore reopened(folder);
  Check(reopened.KeyExists(kKey));
  Check(reopened.TakeError().empty());
  std::vector<std::string> expected = names;
  bool had_written_name = false;
  for (const std::string& name : names) had_written_name |= name == kWrittenName;
  if (!had_written_name) expected.push_back(kWrittenName);
  Check(reopened.ValueNames(kKey) == expected);
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] != kWrittenName) Check(ReadValue(reopened, names[i]) == values[i]);
  }
  const auto written = reopened.ReadString(kKey, kWrittenName);
  Check(written.ok() && written.value == kWrittenValue);
  return 0;
}
