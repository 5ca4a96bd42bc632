// Arbitrary identification images and status records through the command line's reports: the
// detect and status entries, their text forms and the JSON document. A controller may send any
// bytes, so for any input the JSON must be written (never throw) and parse back as valid UTF-8.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "cli/enclosure_report.h"
#include "cli/json_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ririzuv::IdentificationBlock identification{};
  ririzuv::EnclosureStatus record;
  std::copy_n(data, std::min(size, identification.size()), identification.begin());
  if (size > identification.size()) {
    std::copy_n(data + identification.size(),
                std::min(size - identification.size(), record.bytes.size()), record.bytes.begin());
  }
  ririzuv::EnclosureSlot slot;
  slot.drive_word = size > 0 ? data[0] & 0x0F : 1;
  slot.flash_type = size > 1 ? data[1] : 0;
  slot.hybrid = size > 2 && (data[2] & 1);
  const std::string volume(reinterpret_cast<const char*>(data), std::min<size_t>(size, 12));

  const nlohmann::json detect = ririzuv::cli::DetectEntry(0, slot, identification, {volume});
  const nlohmann::json status = ririzuv::cli::StatusEntry(0, slot, identification, record);
  (void)ririzuv::cli::DetectText(detect);
  (void)ririzuv::cli::StatusText(status);
  const std::string text =
      ririzuv::cli::DumpJson(nlohmann::json{{"enclosures", {detect, status}}});
  // Strict parse: invalid UTF-8 would throw here.
  const nlohmann::json back = nlohmann::json::parse(text);
  if (back["enclosures"].size() != 2) std::abort();
  return 0;
}
