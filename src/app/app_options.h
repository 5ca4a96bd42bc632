// The desktop program's command line and the display check made before Qt starts. Qt-free so
// tests can cover it without a window.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "form/product_kind.h"

namespace ririzuv {

struct AppOptions {
  bool use_virtual = false;      // talk to the built-in virtual enclosure instead of /dev
  std::string virtual_scenario;  // its scenario file; empty = the default scenario
  bool show_help = false;
  int product_kind = kBuildProductKind;  // --product-kind=N: which member of the family to present
  std::vector<std::string> qt_args;      // everything else, left to Qt (-platform, -style, ...)
};

// Parses argv[1..]. Returns nullopt and fills `error` on a malformed option of ours.
[[nodiscard]] std::optional<AppOptions> ParseAppOptions(const std::vector<std::string_view>& args,
                                                        std::string* error);

// Whether Qt can open a window: an X or Wayland display, or an explicit platform plugin
// (QT_QPA_PLATFORM or -platform on the command line). Null pointers mean unset variables.
[[nodiscard]] bool HasDisplay(const char* display, const char* wayland_display,
                              const char* qt_qpa_platform, const AppOptions& options);

inline constexpr std::string_view kNoDisplayMessage =
    "ririzuv: no display found; run it in a desktop session, or use `ririzuvctl --virtual "
    "monitor` for the console monitor";

inline constexpr std::string_view kUsage =
    "usage: ririzuv [--virtual[=SCENARIO.json]] [--product-kind=N] [Qt options]\n"
    "  --virtual[=FILE]  use the built-in virtual enclosure (optionally with a scenario)\n"
    "  --product-kind=N  the family member to present (default 4; 0 offers the E-mail page\n"
    "                    and mails alarms)\n";

}  // namespace ririzuv
