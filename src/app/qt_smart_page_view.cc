/*
 * Each call finds its control by objectName under the root widget, with no remembered lookups, and
 * ignores names it cannot find. The constructor fits StringGrid3 with SmartCellPainter and empties
 * it, then centres the StringGrid4 header row. SetGridRowCount sizes the grid. SetGridCell and
 * SetGridRowColor create any missing cell before writing, and the painter draws each cell from the
 * BackgroundRole colour SetGridRowColor stores.
 */
#include "app/qt_smart_page_view.h"

#include <QLabel>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include "app/image_button.h"

namespace ririzuv {
namespace {

constexpr int kHintShowMs = 6000;
// Floor of the painter's font shrinking: a value still too wide at this size is drawn clipped.
constexpr qreal kSmallestPoints = 5.5;

QString ToQString(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Every cell filled with its row's colour, selected or not, so the rating stays readable where
// the cursor is; the first column's text from the top-left corner, the others centred.
class SmartCellPainter final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    // A cell no row colour ever reached has no BackgroundRole and is painted white.
    const QVariant background = index.data(Qt::BackgroundRole);
    painter->fillRect(option.rect,
                      background.isValid() ? background.value<QBrush>() : QBrush(Qt::white));
    painter->setPen(Qt::black);
    // Text is inset 2 px on the left, 1 px at the top and 1 px on the right.
    const QRect text_area = option.rect.adjusted(2, 1, -1, 0);
    const QString text = index.data(Qt::DisplayRole).toString();
    // A centred value wider than its narrow column would lose digits at both ends; the raw
    // value's twelve digits are worth a smaller type instead.
    QFont font = option.font;
    if (index.column() != 0) {
      // Each step takes off half a point: an 8 pt font steps 8, 7.5, 7 and so on, stopping once
      // the text fits or at 5.5. A font sized in pixels reports -1 points, so the loop never runs.
      while (QFontMetrics(font).horizontalAdvance(text) > text_area.width() &&
             font.pointSizeF() > kSmallestPoints) {
        font.setPointSizeF(font.pointSizeF() - 0.5);
      }
    }
    painter->setFont(font);
    const Qt::Alignment align =
        index.column() == 0 ? Qt::AlignLeft | Qt::AlignTop : Qt::AlignHCenter | Qt::AlignVCenter;
    painter->drawText(text_area, static_cast<int>(align), text);
    // The focus frame is drawn here, because this paint does not call the base class painting.
    if (option.state & QStyle::State_HasFocus) {
      QPen dotted(Qt::black, 1, Qt::DotLine);
      painter->setPen(dotted);
      painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
    }
  }
};

QTableWidget* Grid(QWidget* root, std::string_view name) {
  return root->findChild<QTableWidget*>(ToQString(name));
}

// Returns null for a missing grid or out-of-range coordinates; otherwise it creates an empty item
// where none exists, so setters always have one to write to.
QTableWidgetItem* Cell(QTableWidget* grid, int row, int column) {
  if (!grid || row < 0 || row >= grid->rowCount() || column < 0 || column >= grid->columnCount()) {
    return nullptr;
  }
  QTableWidgetItem* item = grid->item(row, column);
  if (!item) {
    item = new QTableWidgetItem();
    grid->setItem(row, column, item);
  }
  return item;
}

}  // namespace

QtSmartPageView::QtSmartPageView(QWidget* root) : root_(root) {
  // The painter is parented to the grid, which owns it; the grid starts with no rows.
  if (QTableWidget* grid = Grid(root_, "StringGrid3")) {
    grid->setItemDelegate(new SmartCellPainter(grid));
    grid->setRowCount(0);
  }
  if (QTableWidget* header = Grid(root_, "StringGrid4")) {
    for (int c = 0; c < header->columnCount(); ++c) {
      // Only existing items in row 0 are centred; empty header cells are skipped.
      if (QTableWidgetItem* cell = header->item(0, c)) cell->setTextAlignment(Qt::AlignCenter);
    }
  }
}

void QtSmartPageView::SetText(std::string_view control, std::string_view text) {
  if (auto* label = root_->findChild<QLabel*>(ToQString(control))) label->setText(ToQString(text));
}

void QtSmartPageView::SetTextColor(std::string_view control, PageColor color) {
  QWidget* w = root_->findChild<QWidget*>(ToQString(control));
  if (!w) return;
  QPalette palette = w->palette();
  palette.setColor(QPalette::WindowText, QColor(color.r, color.g, color.b));
  w->setPalette(palette);
}

void QtSmartPageView::SetHint(std::string_view control, std::string_view hint) {
  QWidget* w = root_->findChild<QWidget*>(ToQString(control));
  if (!w) return;
  w->setToolTip(ToQString(hint));
  w->setToolTipDuration(kHintShowMs);
}

void QtSmartPageView::SetVisible(std::string_view control, bool visible) {
  if (QWidget* w = root_->findChild<QWidget*>(ToQString(control))) w->setVisible(visible);
}

void QtSmartPageView::SetSelected(std::string_view selector, bool selected) {
  if (auto* image = root_->findChild<ImageButton*>(ToQString(selector))) {
    image->SetVariant(selected ? ImageVariant::kYellow : ImageVariant::kWhite);
  }
}

void QtSmartPageView::SetGridRowCount(std::string_view grid, int rows) {
  if (QTableWidget* g = Grid(root_, grid)) g->setRowCount(rows);
}

void QtSmartPageView::SetGridCell(std::string_view grid, int row, int column,
                                  std::string_view text) {
  if (QTableWidgetItem* item = Cell(Grid(root_, grid), row, column)) item->setText(ToQString(text));
}

void QtSmartPageView::SetGridRowColor(std::string_view grid, int row, PageColor color) {
  QTableWidget* g = Grid(root_, grid);
  // Checking g in the loop condition makes a missing grid a no-op; every column is coloured so the
  // painter fills the whole row.
  for (int c = 0; g && c < g->columnCount(); ++c) {
    if (QTableWidgetItem* item = Cell(g, row, c)) {
      item->setBackground(QColor(color.r, color.g, color.b));
    }
  }
}

// Takes column before row, the reverse of setCurrentCell's order.
void QtSmartPageView::FocusGridCell(std::string_view grid, int column, int row) {
  QTableWidget* g = Grid(root_, grid);
  if (!g) return;
  g->setCurrentCell(row, column);
  g->setFocus(Qt::OtherFocusReason);
}

}  // namespace ririzuv
