#include "app/app_options.h"

#include <charconv>

namespace ririzuv {
namespace {

bool IsSet(const char* value) { return value != nullptr && *value != '\0'; }

}  // namespace

std::optional<AppOptions> ParseAppOptions(const std::vector<std::string_view>& args,
                                          std::string* error) {
  AppOptions options;
  constexpr std::string_view kVirtual = "--virtual";
  for (std::string_view arg : args) {
    if (arg == kVirtual) {
      options.use_virtual = true;
    } else if (arg.starts_with("--virtual=")) {
      options.use_virtual = true;
      // The extra 1 skips the '=' after "--virtual", so "--virtual=a.txt" gives "a.txt".
      options.virtual_scenario = std::string(arg.substr(kVirtual.size() + 1));
      if (options.virtual_scenario.empty()) {
        if (error) *error = "ririzuv: --virtual= needs a scenario file name";
        return std::nullopt;
      }
    } else if (arg.starts_with("--product-kind=")) {
      const std::string_view value = arg.substr(std::string_view("--product-kind=").size());
      int kind = 0;
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), kind);
      // The whole value must parse: "12x" leaves end short and fails, an empty value fails, and
      // "-1" or "300" parse but fail the range check.
      if (value.empty() || ec != std::errc() || end != value.data() + value.size() || kind < 0 ||
          kind > 255) {
        if (error) *error = "ririzuv: --product-kind takes a number from 0 to 255";
        return std::nullopt;
      }
      options.product_kind = kind;
    } else if (arg == "--help" || arg == "-h") {
      options.show_help = true;
    } else {
      options.qt_args.emplace_back(arg);
    }
  }
  return options;
}

bool HasDisplay(const char* display, const char* wayland_display, const char* qt_qpa_platform,
                const AppOptions& options) {
  // qt_qpa_platform counts whenever it is set, even if empty, unlike the two display variables.
  if (IsSet(display) || IsSet(wayland_display) || qt_qpa_platform != nullptr) return true;
  for (const std::string& arg : options.qt_args) {
    if (arg == "-platform" || arg == "--platform" || arg.starts_with("-platform=") ||
        arg.starts_with("--platform=")) {
      return true;
    }
  }
  return false;
}

}  // namespace ririzuv
