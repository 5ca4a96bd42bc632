/*
 * Maps the product kind byte to its appearance, and places the page buttons that its mask shows.
 */
#include "form/product_kind.h"

namespace ririzuv {

ProductAppearance AppearanceOf(uint8_t kind) {
  switch (kind) {
    case 0:
      return {"RIRI ZUV ", "RAID Management Sofeware", "Image_Background_RAID", 0x3D, false};
    case 4:
      return {"RIRI ZUV ", "RAID Management Sofeware", "Image_Background_RAID", 0x37, true};
    default:
      return {"ZaDovu DAZ ", "Hybrid Management Sofeware", "Image_Background_HyBrid", 0x1F, false};
  }
}

std::string ProductTitle(uint8_t kind) {
  std::string title(AppearanceOf(kind).title_prefix);
  title += kVersionText;
  return title;
}

bool IsPageButtonShown(uint8_t mask, int button) {
  // Bit b of the mask shows button b, and a b outside 0..5 is never shown.
  return button >= 0 && button < kPageButtonCount && (mask >> button) & 1;
}

PageButtonPlacements PlacePageButtons(const std::array<ButtonPoint, kPageButtonCount>& recorded,
                                      uint8_t mask) {
  PageButtonPlacements placements{};
  int next = 0;
  for (int b = 0; b < kPageButtonCount; ++b) {
    placements[b].shown = IsPageButtonShown(mask, b);
    // Shown buttons take the recorded slots in order, while hidden ones keep their own slot. With
    // mask 0x37, bit 3 (E-mail) is clear, so SMART moves to E-mail's recorded place and About
    // moves to SMART's.
    placements[b].at = placements[b].shown ? recorded[next++] : recorded[b];
  }
  return placements;
}

}  // namespace ririzuv
