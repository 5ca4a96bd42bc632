/*
 * Keeps each key's values as one JSON file under folder_, read whole on every call and rewritten
 * whole on every change. Every read, write and delete takes mutex_. Load then parses and validates
 * the file into a Loaded, and writes change those values and replace the file through Store and
 * WriteFileAtomically. Problems are not thrown but kept in error_ for TakeError, a later one
 * replacing an earlier one.
 */
#include "platform/settings_store.h"

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "platform/private_files.h"

namespace ririzuv {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;  // keeps values in the order they were written

// File layout: {"key": "<key>", "values": {"<name>": {"type": "string"|"integer"|"binary",
// "value": <text> | <integer> | "<lower-case hex>"}}}
constexpr const char* kString = "string";
// These tags are written into each file and compared on load, so a file carrying any other tag is
// reported as damaged.
constexpr const char* kInteger = "integer";
constexpr const char* kBinary = "binary";

// Two lower-case digits per byte, high nibble first: {0x0A, 0xFF} gives "0aff".
std::string ToHex(std::span<const uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    text += kDigits[b >> 4];
    text += kDigits[b & 0x0F];
  }
  return text;
}

// Either case is accepted, so hand-edited upper-case hex still loads; -1 marks any other
// character.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// An odd length fails at once. A bad digit fails part-way and leaves the bytes decoded so far in
// `bytes`.
bool FromHex(const std::string& text, std::vector<uint8_t>* bytes) {
  if (text.size() % 2 != 0) return false;
  bytes->clear();
  for (size_t i = 0; i < text.size(); i += 2) {
    const int high = HexDigit(text[i]);
    const int low = HexDigit(text[i + 1]);
    if (high < 0 || low < 0) return false;
    bytes->push_back(static_cast<uint8_t>(high << 4 | low));
  }
  return true;
}

// Empty when the value is well formed, else what is wrong with it.
std::string CheckValue(const std::string& name, const Json& entry) {
  // Checked first because the const lookups below need both members to be present.
  if (!entry.is_object() || !entry.contains("type") || !entry.contains("value")) {
    return "value \"" + name + "\" has no type or content";
  }
  const Json& type = entry["type"];
  const Json& value = entry["value"];
  std::vector<uint8_t> ignored;
  if (type == kString && value.is_string()) return {};
  if (type == kInteger && value.is_number_integer()) return {};
  if (type == kBinary && value.is_string() && FromHex(value.get<std::string>(), &ignored)) {
    return {};
  }
  return "value \"" + name + "\" is not a valid " +
         type.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

// The result of reading one key's file. Both kMissing and kDamaged carry an empty object, so
// readers see an absent key either way.
struct SettingsStore::Loaded {
  enum class State { kMissing, kLoaded, kDamaged } state = State::kMissing;
  Json values = Json::object();
};

SettingsStore::SettingsStore(fs::path folder) : folder_(std::move(folder)) {
  RemoveLeftoverTemporaryFiles();
}

// A write killed between creating its temporary file and the rename leaves "<key>.json.XXXXXX"
// behind. Only old ones go: a young one may belong to another process writing right now.
void SettingsStore::RemoveLeftoverTemporaryFiles() const {
  constexpr auto kOldEnough = std::chrono::minutes(1);
  std::error_code ec;
  const auto now = fs::file_time_type::clock::now();
  // Errors end the walk quietly, so a folder that does not exist yet leaves nothing to sweep.
  for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const size_t dot = name.rfind(".json.");
    // Only names with exactly six characters after ".json." are matched, such as "a.json.Ab12Cd".
    // "a.json.damaged" has seven and is left alone.
    if (dot == std::string::npos || name.size() != dot + 6 + 6) continue;
    std::error_code entry_ec;
    // A link is skipped and left in place, even when it points at a regular file.
    if (!it->is_regular_file(entry_ec) || it->is_symlink(entry_ec)) continue;
    const auto written = it->last_write_time(entry_ec);
    if (entry_ec || now - written < kOldEnough) continue;
    fs::remove(it->path(), entry_ec);
  }
}

// Each byte is mapped on its own, so "A\b c" gives "A.b%20c.json". Because '.' and '%' are
// themselves escaped, no two keys share a file.
fs::path SettingsStore::KeyFile(std::string_view key) const {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string name;
  for (char c : key) {
    const auto u = static_cast<unsigned char>(c);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
        c == '-') {
      name += c;
    } else if (c == '\\') {
      name += '.';
    } else {
      name += '%';
      name += kDigits[u >> 4];
      name += kDigits[u & 0x0F];
    }
  }
  return folder_ / (name + ".json");
}

namespace {
// Checked against the file size before any byte is read.
constexpr std::uintmax_t kMaxSettingsFileSize = 1u << 20;
}  // namespace

SettingsStore::Loaded SettingsStore::Load(std::string_view key) const {
  Loaded loaded;
  const fs::path path = KeyFile(key);
  // Only a regular file of a settings file's size is read: a FIFO would hold the start-up for
  // ever, and anything of megabytes is no settings this program wrote.
  std::error_code status_error;
  // fs::status follows links, so a link to a regular file is read like one. A missing file passes
  // this test and then gives kMissing below.
  const fs::file_status status = fs::status(path, status_error);
  if (fs::exists(status) &&
      (!fs::is_regular_file(status) || fs::file_size(path, status_error) > kMaxSettingsFileSize)) {
    loaded.state = Loaded::State::kDamaged;
    error_ = "settings file " + path.string() +
             " is damaged (not a regular file of at most 1 MiB); its values are ignored";
    return loaded;
  }
  std::ifstream in(path, std::ios::binary);
  // A file that exists but will not open counts as damaged. A missing file stays kMissing and
  // leaves error_ untouched.
  if (!in) {
    std::error_code ec;
    if (fs::exists(path, ec)) {
      loaded.state = Loaded::State::kDamaged;
      error_ = "settings file " + path.string() + " cannot be read; its values are ignored";
    }
    return loaded;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::string problem;
  Json document = Json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
  if (document.is_discarded()) {
    problem = "it is not valid JSON";
  } else if (!document.is_object() || !document.contains("values") ||
             !document["values"].is_object()) {
    problem = "it holds no values";
  } else {
    // Stops at the first bad entry, and that one entry marks the whole key as damaged.
    for (const auto& [name, entry] : document["values"].items()) {
      problem = CheckValue(name, entry);
      if (!problem.empty()) break;
    }
  }
  if (!problem.empty()) {
    loaded.state = Loaded::State::kDamaged;
    error_ =
        "settings file " + path.string() + " is damaged (" + problem + "); its values are ignored";
    return loaded;
  }
  loaded.state = Loaded::State::kLoaded;
  // Only the values object is kept; the "key" member written by Store is not compared with `key`.
  loaded.values = std::move(document["values"]);
  return loaded;
}

bool SettingsStore::Store(std::string_view key, Loaded& loaded) {
  const fs::path path = KeyFile(key);
  if (!CreatePrivateFolder(folder_, &error_)) return false;
  if (loaded.state == Loaded::State::kDamaged) {
    // Keep the damaged file for whoever wants to look at it, rather than silently losing it.
    std::error_code ec;
    // A failed rename is ignored, and the write goes on over the damaged file.
    fs::rename(path, fs::path(path.string() + ".damaged"), ec);
  }
  Json document = Json::object();
  document["key"] = std::string(key);
  document["values"] = loaded.values;
  // Indented two spaces and ending in a newline. Invalid UTF-8 in a string is replaced rather than
  // thrown, so the content never makes dump fail.
  if (!WriteFileAtomically(
          path, document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n",
          &error_))
    return false;
  // Marking it loaded means a second Store of this object would not set the new file aside.
  loaded.state = Loaded::State::kLoaded;
  return true;
}

template <typename Apply>
bool SettingsStore::Update(std::string_view key, Apply apply) {
  // The lock spans load, change and store, so two writes through this object cannot lose each
  // other's values; it orders calls within this process only.
  std::lock_guard lock(mutex_);
  Loaded loaded = Load(key);
  // For a damaged key `values` is the empty object, so the change starts the key afresh.
  apply(loaded.values);
  return Store(key, loaded);
}

template <typename T, typename Convert>
SettingRead<T> SettingsStore::ReadTyped(std::string_view key, std::string_view name,
                                        const char* type, Convert convert) const {
  std::lock_guard lock(mutex_);
  SettingRead<T> read;
  const Loaded loaded = Load(key);
  // An unknown name stays kAbsent with a default value, and so does any name in a missing or
  // damaged file, which arrives here as an empty object.
  const auto it = loaded.values.find(std::string(name));
  if (it == loaded.values.end()) return read;
  // Only the tag is compared here, because Load already checked that each value matches its tag,
  // so convert gets the right JSON kind.
  if ((*it)["type"] != type) {
    read.status = SettingStatus::kWrongType;
    return read;
  }
  read.value = convert((*it)["value"]);
  read.status = SettingStatus::kOk;
  return read;
}

bool SettingsStore::KeyExists(std::string_view key) const {
  std::lock_guard lock(mutex_);
  return Load(key).state == Loaded::State::kLoaded;
}

std::vector<std::string> SettingsStore::ValueNames(std::string_view key) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> names;
  const Loaded loaded = Load(key);
  for (const auto& [name, entry] : loaded.values.items()) names.push_back(name);
  return names;
}

SettingRead<std::string> SettingsStore::ReadString(std::string_view key,
                                                   std::string_view name) const {
  return ReadTyped<std::string>(key, name, kString,
                                [](const Json& v) { return v.get<std::string>(); });
}

SettingRead<int64_t> SettingsStore::ReadInteger(std::string_view key, std::string_view name) const {
  return ReadTyped<int64_t>(key, name, kInteger, [](const Json& v) {
    // A value beyond int64 (written by hand) wraps rather than throws.
    return v.is_number_unsigned() ? static_cast<int64_t>(v.get<uint64_t>()) : v.get<int64_t>();
  });
}

SettingRead<std::vector<uint8_t>> SettingsStore::ReadBinary(std::string_view key,
                                                            std::string_view name) const {
  return ReadTyped<std::vector<uint8_t>>(key, name, kBinary, [](const Json& v) {
    std::vector<uint8_t> bytes;
    (void)FromHex(v.get<std::string>(), &bytes);  // checked when the file was loaded
    return bytes;
  });
}

bool SettingsStore::CreateKey(std::string_view key) {
  // The empty change is still stored, so the file gets created, or a damaged one is set aside and
  // restarted.
  return Update(key, [](Json&) {});
}

bool SettingsStore::WriteString(std::string_view key, std::string_view name,
                                std::string_view value) {
  return Update(key, [&](Json& values) {
    values[std::string(name)] = {{"type", kString}, {"value", std::string(value)}};
  });
}

bool SettingsStore::WriteInteger(std::string_view key, std::string_view name, int64_t value) {
  return Update(key, [&](Json& values) {
    values[std::string(name)] = {{"type", kInteger}, {"value", value}};
  });
}

bool SettingsStore::WriteBinary(std::string_view key, std::string_view name,
                                std::span<const uint8_t> value) {
  return Update(key, [&](Json& values) {
    values[std::string(name)] = {{"type", kBinary}, {"value", ToHex(value)}};
  });
}

bool SettingsStore::DeleteValue(std::string_view key, std::string_view name) {
  std::lock_guard lock(mutex_);
  Loaded loaded = Load(key);
  // Nothing to remove (a missing or damaged file, or no such name) counts as success without
  // writing, so a damaged file is not set aside here.
  if (loaded.state != Loaded::State::kLoaded || loaded.values.erase(std::string(name)) == 0) {
    return true;
  }
  return Store(key, loaded);
}

bool SettingsStore::DeleteKey(std::string_view key) {
  std::lock_guard lock(mutex_);
  std::error_code ec;
  fs::remove(KeyFile(key), ec);
  if (ec) {
    error_ = "cannot delete " + KeyFile(key).string() + ": " + ec.message();
    return false;
  }
  return true;
}

std::string SettingsStore::TakeError() {
  std::lock_guard lock(mutex_);
  return std::exchange(error_, {});
}

}  // namespace ririzuv
