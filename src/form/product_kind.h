// The product kind: one byte fixed at build time that picks which member of the product family
// the window presents (title, product label, background, which page buttons are offered and how
// they close up). Pure data and arithmetic, so tests can check every kind without a window, and
// the command line names the same product.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "form/control_names.h"

#ifndef RIRIZUV_PRODUCT_KIND
#define RIRIZUV_PRODUCT_KIND 4
#endif

namespace ririzuv {

inline constexpr uint8_t kBuildProductKind = RIRIZUV_PRODUCT_KIND;
inline constexpr std::string_view kVersionText = "v0.50.11-4c_Backup";

// Page buttons in mask-bit order (bit 0 .. bit 5).
enum PageButton : int {
  kButtonStatus = 0,
  kButtonSchedule = 1,
  kButtonUpgrade = 2,
  kButtonEmail = 3,
  kButtonSmart = 4,
  kButtonAbout = 5,
};
inline constexpr int kPageButtonCount = 6;
inline constexpr const std::array<std::string_view, kPageButtonCount>& kPageButtonNames =
    control::kPageButtons;

// The page each button (in mask-bit order) leads to; the notebook's order differs from the
// buttons' order for About and SMART.
inline constexpr std::array<int, kPageButtonCount> kPageOfButton = {
    kPageStatus, kPageSchedule, kPageUpgrade, kPageEmail, kPageSmart, kPageAbout};

struct ProductAppearance {
  std::string_view title_prefix;
  std::string_view product_label;
  std::string_view background;  // name of the background image copied into Image_Background
  uint8_t page_mask = 0;
  bool schedule_only = false;  // the Schedule page offers only its schedule sub-page
};

[[nodiscard]] ProductAppearance AppearanceOf(uint8_t kind);
// Title prefix followed by the version text, e.g. "RIRI ZUV v0.50.11-4c_Backup".
[[nodiscard]] std::string ProductTitle(uint8_t kind);
[[nodiscard]] bool IsPageButtonShown(uint8_t mask, int button);

struct ButtonPoint {
  int left = 0;
  int top = 0;
  friend bool operator==(const ButtonPoint&, const ButtonPoint&) = default;
};
struct ButtonPlacement {
  bool shown = false;
  ButtonPoint at;  // a hidden button keeps its recorded position
  friend bool operator==(const ButtonPlacement&, const ButtonPlacement&) = default;
};
using PageButtonPlacements = std::array<ButtonPlacement, kPageButtonCount>;

// Closes the shown buttons up without gaps: the n-th shown button takes the n-th recorded
// position.
[[nodiscard]] PageButtonPlacements PlacePageButtons(
    const std::array<ButtonPoint, kPageButtonCount>& recorded, uint8_t mask);

}  // namespace ririzuv
