/*
 * Draws the SMART page for the selected member disk of one enclosure through SmartPageView and
 * reports selected cells in the status bar through UiPort. Refresh copies the disk's data block
 * into data_, rates it into report_, and then sets the selectors, title, grid, verdict and 4K
 * line, or hides all of them when there are no rows. CellSelected reads report_ and data_ as the
 * last Refresh left them, so it only shows something meaningful after a Refresh. grid_shown_ makes
 * the grid take focus once after each time it is shown again.
 */
#include "smart/smart_page.h"

#include <algorithm>

namespace ririzuv {
namespace {

constexpr char kGrid[] = "StringGrid3";
constexpr int kMessagePanel = 4;
constexpr int kLabelColumn = 0;
constexpr int kRawColumn = 4;

// Red for an error, yellow for any alert value (1, 2 or 4), white for Good.
PageColor RowColor(uint8_t status) {
  if (status == smart_status::kError) return kRowError;
  return status != 0 ? kRowAlert : kRowGood;
}

PageColor VerdictColor(SmartVerdict verdict) {
  switch (verdict) {
    case SmartVerdict::kError:
      return kVerdictError;
    case SmartVerdict::kWarning:
      return kVerdictWarning;
    case SmartVerdict::kGood:
      break;
  }
  return kVerdictGood;
}

}  // namespace

void SmartPage::Refresh(const SmartStore& store, const SmartPageInput& in) {
  view_.SetSelected("Image5_HDD1", disk_ == 0);
  view_.SetSelected("Image5_HDD2", disk_ == 1);
  // Keeps the store index in range; an enclosure of 5 shows enclosure 1.
  const int e = std::clamp(in.enclosure, 0, kSmartEnclosures - 1);
  // The copy lets CellSelected read raw values from the same bytes the report was rated from.
  std::copy_n(store.Data(e, disk_).begin(), kSmartBlockSize, data_.begin());
  report_ = RateSmart(store.Data(e, disk_), store.Thresholds(e, disk_), store.word106[e][disk_]);
  view_.SetText("Label22",
                " SMART - " + std::string(in.disk_name) + " : " + std::string(in.description));
  if (report_.shown_rows == 0) {
    // Nothing fetched, or the disk is not there: no table, no verdict, no message.
    view_.SetVisible(kGrid, false);
    view_.SetText("Label23", "");
    view_.SetText("Label24", "");
    view_.SetHint("Label24", "");
    grid_shown_ = false;
    return;
  }
  view_.SetVisible(kGrid, true);
  // The row count is the leading run of non-zero ids, not every rated attribute.
  view_.SetGridRowCount(kGrid, report_.shown_rows);
  for (const SmartAttributeRow& a : report_.attributes) {
    if (!a.shown) continue;  // rated, but past the rows the grid has
    // The shown rows are the first entries of the block, so their position is also their grid row.
    const int r = a.position;
    view_.SetGridRowColor(kGrid, r, RowColor(a.status));
    view_.SetGridCell(kGrid, r, 0, a.label);
    view_.SetGridCell(kGrid, r, 1, std::to_string(a.value));
    view_.SetGridCell(kGrid, r, 2, std::to_string(a.worst));
    view_.SetGridCell(kGrid, r, 3, std::to_string(a.threshold));
    view_.SetGridCell(kGrid, r, 4, a.raw_hex);
    view_.SetGridCell(kGrid, r, 5, a.status_text);
  }
  view_.SetText("Label23", report_.verdict_text);
  view_.SetTextColor("Label23", VerdictColor(report_.verdict));
  view_.SetText("Label24", report_.sector_4k_text);
  view_.SetHint("Label24", report_.sector_4k_hint);
  // Focus is set only on the first fill after the grid was hidden, so repeated refreshes do not
  // move the current cell.
  if (!grid_shown_) {
    view_.FocusGridCell(kGrid, 0, 0);
    grid_shown_ = true;
  }
}

void SmartPage::CellSelected(int column, int row) {
  // Rows outside the grid, including any row when the grid is empty, are ignored.
  if (row < 0 || row >= report_.shown_rows) return;
  std::string text;
  if (column == kLabelColumn) {
    // Valid because attributes lists entries in block order, and the first shown_rows of them are
    // entries 0..shown_rows-1.
    text = report_.attributes[row].label;
  } else if (column == kRawColumn) {
    // The raw value is read from data_ at block position `row`.
    text = RawHex(RawValueAt(data_, row));
  } else {
    // Other columns only clear the grid hint and leave the status panel as it was.
    view_.SetHint(kGrid, "");
    return;
  }
  ui_.SetStatusPanel(kMessagePanel, text);
  view_.SetHint(kGrid, text);
}

}  // namespace ririzuv
