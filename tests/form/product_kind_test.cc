/*
 * Pins how a product kind byte selects the window's look and which page buttons show. AppearanceOf
 * gives the label, background, a six-bit page mask and a schedule-only flag, and ProductTitle
 * gives the caption. PlacePageButtons turns the recorded button points and that mask into
 * placements, and kPageOfButton maps each button to its notebook page.
 */
#include "form/product_kind.h"

#include <gtest/gtest.h>

namespace ririzuv {
namespace {

TEST(ProductKindTest, AppearanceByKind) {
  struct Case {
    uint8_t kind;
    std::string_view title, label, background;
    uint8_t mask;
    bool schedule_only;
  };
  // Kinds 0 and 4 share one title, label and background, and 1 and 255 share another; only the
  // mask and the schedule-only flag set kind 4 apart from kind 0.
  const Case cases[] = {
      {0, "RIRI ZUV v0.50.11-4c_Backup", "RAID Management Sofeware", "Image_Background_RAID", 0x3D,
       false},
      {4, "RIRI ZUV v0.50.11-4c_Backup", "RAID Management Sofeware", "Image_Background_RAID", 0x37,
       true},
      {1, "ZaDovu DAZ v0.50.11-4c_Backup", "Hybrid Management Sofeware", "Image_Background_HyBrid",
       0x1F, false},
      {255, "ZaDovu DAZ v0.50.11-4c_Backup", "Hybrid Management Sofeware",
       "Image_Background_HyBrid", 0x1F, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    const ProductAppearance look = AppearanceOf(c.kind);
    EXPECT_EQ(ProductTitle(c.kind), c.title);
    EXPECT_EQ(look.product_label, c.label);
    EXPECT_EQ(look.background, c.background);
    EXPECT_EQ(look.page_mask, c.mask);
    EXPECT_EQ(look.schedule_only, c.schedule_only);
  }
  // The built kind is 4, the one with the schedule-only look.
  EXPECT_EQ(kBuildProductKind, 4);
}

class PlacementTest : public ::testing::Test {
 protected:
  // Deliberately uneven, so a wrong index shows.
  const std::array<ButtonPoint, kPageButtonCount> recorded_ = {
      {{10, 70}, {11, 122}, {12, 174}, {13, 226}, {14, 278}, {15, 330}}};
};

// Mask 0x37 clears the Email bit. Email is hidden but keeps its own recorded point, and Smart and
// About each take the slot one above their own.
TEST_F(PlacementTest, Kind4HidesEmailAndClosesUpBehindStatus) {
  const PageButtonPlacements p = PlacePageButtons(recorded_, AppearanceOf(4).page_mask);
  EXPECT_EQ(p[kButtonStatus], (ButtonPlacement{true, {10, 70}}));
  EXPECT_EQ(p[kButtonSchedule], (ButtonPlacement{true, {11, 122}}));
  EXPECT_EQ(p[kButtonUpgrade], (ButtonPlacement{true, {12, 174}}));
  EXPECT_EQ(p[kButtonEmail], (ButtonPlacement{false, {13, 226}}));
  EXPECT_EQ(p[kButtonSmart], (ButtonPlacement{true, {13, 226}}));
  EXPECT_EQ(p[kButtonAbout], (ButtonPlacement{true, {14, 278}}));
}

// Mask 0x3D clears the Schedule bit, so Upgrade, Email and Smart each move up one slot; About ends
// in slot 4 again.
TEST_F(PlacementTest, Kind0HidesScheduleAndClosesUpBehindStatus) {
  const PageButtonPlacements p = PlacePageButtons(recorded_, AppearanceOf(0).page_mask);
  EXPECT_EQ(p[kButtonStatus], (ButtonPlacement{true, {10, 70}}));
  EXPECT_EQ(p[kButtonSchedule], (ButtonPlacement{false, {11, 122}}));
  EXPECT_EQ(p[kButtonUpgrade], (ButtonPlacement{true, {11, 122}}));
  EXPECT_EQ(p[kButtonEmail], (ButtonPlacement{true, {12, 174}}));
  EXPECT_EQ(p[kButtonSmart], (ButtonPlacement{true, {13, 226}}));
  EXPECT_EQ(p[kButtonAbout], (ButtonPlacement{true, {14, 278}}));
}

TEST_F(PlacementTest, EdgeMasks) {
  const PageButtonPlacements all = PlacePageButtons(recorded_, 0x3F);
  const PageButtonPlacements none = PlacePageButtons(recorded_, 0x00);
  const PageButtonPlacements last_only = PlacePageButtons(recorded_, 0x20);
  for (int b = 0; b < kPageButtonCount; ++b) {
    EXPECT_EQ(all[b], (ButtonPlacement{true, recorded_[b]}));
    EXPECT_EQ(none[b], (ButtonPlacement{false, recorded_[b]}));
  }
  // Hidden buttons keep their own recorded point, while visible ones fill the slots from the first
  // in button order; with mask 0x20 only About shows, in slot 0.
  EXPECT_EQ(last_only[kButtonAbout], (ButtonPlacement{true, recorded_[0]}));
  // Bits above the six buttons are ignored.
  EXPECT_EQ(PlacePageButtons(recorded_, 0xC0), none);
}

// Button order and page order differ: Smart comes before About among the buttons yet opens page 5,
// while About opens page 4.
TEST(ProductKindTest, ButtonsLeadToNotebookPages) {
  EXPECT_EQ(kPageOfButton[kButtonSmart], kPageSmart);
  EXPECT_EQ(kPageOfButton[kButtonAbout], kPageAbout);
  EXPECT_EQ(kPageSmart, 5);
  EXPECT_EQ(kPageAbout, 4);
}

}  // namespace
}  // namespace ririzuv
