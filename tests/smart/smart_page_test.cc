/*
 * Checks how SmartPage renders stored SMART blocks into a RecordingSmartView. The rig copies
 * prepared blocks and a word106 code into a SmartStore, then refreshes the page with the enclosure
 * index, the disk name and the model text. Tests read back the recorded control texts, colours and
 * hints, the grid cells, the row colours, the focus calls, and the status panels of RecordingUi.
 * The selected disk is kept by the page between refreshes, so tests call SelectDisk before
 * Refresh.
 */
#include "smart/smart_page.h"

#include <gtest/gtest.h>

#include "recording_smart_view.h"
#include "smart_blocks.h"
#include "support/recording_ui.h"

namespace ririzuv {
namespace {

using testing::RecordingSmartView;
using testing::RecordingUi;

struct PageRig {
  // The view and ui are declared before the page, so both exist when the page is built over them.
  PageRig() : page(view, ui) {}
  // The arguments are the enclosure index and the disk index within it. The data block, the
  // threshold block and the word106 code all go into that slot.
  void Put(int e, int d, const testing::SmartBlocks& b, uint32_t word106) {
    std::copy(b.data.begin(), b.data.end(), store.Data(e, d).begin());
    std::copy(b.thresholds.begin(), b.thresholds.end(), store.Thresholds(e, d).begin());
    store.word106[e][d] = word106;
  }
  // The disk name follows the page's own selection, so the title label always names the disk being
  // shown.
  void Refresh(int enclosure = 0) {
    page.Refresh(store,
                 {enclosure, page.selected_disk() == 0 ? "HDD1" : "HDD2", "VD-2000 Virtual"});
  }
  RecordingSmartView view;
  RecordingUi ui;
  SmartStore store;
  SmartPage page;
};

TEST(SmartPage, FillsTheGridWithColouredRowsVerdictAnd4kLine) {
  PageRig p;
  testing::SmartBlocks failing = testing::FailingDisk();
  // Adds attribute C5 at position 13 with raw count 8, which rates Alert. Row 3, reallocated
  // sectors with worst 30 below threshold 36, rates Error. This gives one row of each colour to
  // check.
  failing.Add({0xC5, 200, 200, 8, 0}, 13);
  p.Put(0, 0, failing, 0x6003);
  p.Refresh();

  EXPECT_TRUE(p.view.controls["Image5_HDD1"].selected);
  EXPECT_FALSE(p.view.controls["Image5_HDD2"].selected);
  EXPECT_EQ(p.view.controls["Label22"].text, " SMART - HDD1 : VD-2000 Virtual");
  EXPECT_TRUE(p.view.controls["StringGrid3"].visible);
  ASSERT_EQ(p.view.cells.size(), 16u);
  // The cells are label, value, worst, threshold, 12-digit raw hex and status.
  EXPECT_EQ(p.view.cells[3], (std::vector<std::string>{"05-Reallocated sector count", "30", "30",
                                                       "36", "00000000078A", "Error"}));
  EXPECT_EQ(p.view.cells[13][5], "Alert");
  EXPECT_EQ(p.view.cells[0][5], "Good");
  EXPECT_EQ(p.view.row_colors[3], kRowError);
  EXPECT_EQ(p.view.row_colors[13], kRowAlert);
  EXPECT_EQ(p.view.row_colors[0], kRowGood);
  EXPECT_EQ(p.view.controls["Label23"].text, " Error ");
  EXPECT_EQ(p.view.controls["Label23"].color, kVerdictError);
  EXPECT_EQ(p.view.controls["Label24"].text, " 4K Sector supported : Yes ");
  EXPECT_EQ(p.view.controls["Label24"].hint, "WORD[106]=0x6003");
  EXPECT_EQ(p.view.focused, (std::vector<std::pair<int, int>>{{0, 0}}));

  // The next refresh keeps the user's place in the grid.
  p.Put(0, 0, testing::PendingSectorsDisk(), 0x4000);
  // Refreshing again over data that rates Warning must not refocus the grid: the focus log keeps
  // its single entry.
  p.Refresh();
  EXPECT_EQ(p.view.focused.size(), 1u);
  EXPECT_EQ(p.view.controls["Label23"].text, " Warning ");
  EXPECT_EQ(p.view.controls["Label23"].color, kVerdictWarning);
  EXPECT_EQ(p.view.controls["Label24"].text, " 4K Sector supported : No ");
}

// Enclosure 1 holds data only for HDD2. Switching to HDD1 shows a disk with nothing stored: the
// grid is hidden and the verdict and 4K labels are cleared, with no message box.
TEST(SmartPage, ADiskWithoutAttributesHidesTheGridAndClearsTheLabels) {
  PageRig p;
  p.Put(1, 1, testing::HealthyDisk(), 0x4000);
  p.page.SelectDisk(1);
  p.Refresh(1);
  EXPECT_EQ(p.view.controls["Label23"].color, kVerdictGood);
  EXPECT_EQ(p.view.controls["Label22"].text, " SMART - HDD2 : VD-2000 Virtual");

  p.page.SelectDisk(0);  // nothing fetched for HDD1 of the second enclosure
  p.Refresh(1);
  EXPECT_FALSE(p.view.controls["StringGrid3"].visible);
  EXPECT_EQ(p.view.controls["Label23"].text, "");
  EXPECT_EQ(p.view.controls["Label24"].text, "");
  EXPECT_EQ(p.view.controls["Label24"].hint, "");
  EXPECT_TRUE(p.ui.messages.empty());

  p.page.SelectDisk(1);  // shown again after being hidden: focus the first cell again
  p.Refresh(1);
  // A second focus call is recorded because the grid was hidden in between.
  EXPECT_EQ(p.view.focused.size(), 2u);
}

TEST(SmartPage, SelectedCellsShowNameOrRawValue) {
  PageRig p;
  p.Put(0, 0, testing::PendingSectorsDisk(), 0x4000);
  p.Refresh();
  // CellSelected takes the column and then the row. Column 0 gives the attribute's label, column 4
  // gives its raw hex (row 5 is power-on hours, 000000004006), and column 2 gives no hint.
  p.page.CellSelected(0, 13);
  EXPECT_EQ(p.ui.panels[4], "C5-Current pending sector count");
  EXPECT_EQ(p.view.controls["StringGrid3"].hint, "C5-Current pending sector count");
  p.page.CellSelected(4, 5);
  EXPECT_EQ(p.ui.panels[4], "000000004006");
  EXPECT_EQ(p.view.controls["StringGrid3"].hint, "000000004006");
  p.page.CellSelected(2, 5);
  EXPECT_EQ(p.view.controls["StringGrid3"].hint, "");
  EXPECT_EQ(p.ui.panels[4], "000000004006") << "the panel keeps its text";
}

}  // namespace
}  // namespace ririzuv
