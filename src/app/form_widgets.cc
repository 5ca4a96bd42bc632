/*
 * Creates each control with new under the given parent, so Qt's parent ownership deletes it along
 * with the form. Each control also gets its object name and fixed geometry, and callers look
 * controls up later by that name. Label, Caption and Panel force plain text, so a value like "<b>"
 * shows literally; Grid and ProgressBar also set their starting content.
 */
#include "app/form_widgets.h"

#include <QHeaderView>

namespace ririzuv::form {

QLabel* Label(QWidget* parent, const char* name, const QRect& at, Qt::Alignment align) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->setGeometry(at);
  label->setAlignment(align);
  label->setTextFormat(Qt::PlainText);
  return label;
}

QLabel* Caption(QWidget* parent, const QString& text, const QRect& at, Qt::Alignment align) {
  auto* label = new QLabel(text, parent);
  label->setGeometry(at);
  label->setAlignment(align);
  label->setTextFormat(Qt::PlainText);
  return label;
}

QLabel* Panel(QWidget* parent, const char* name, const QRect& at) {
  // A Panel is a Label aligned top-centre, so its text sits at the top like a caption; the 4-pixel
  // margin keeps that text off the frame.
  QLabel* panel = Label(parent, name, at, Qt::AlignHCenter | Qt::AlignTop);
  panel->setFrameShape(QFrame::StyledPanel);
  panel->setFrameShadow(QFrame::Raised);
  panel->setMargin(4);
  return panel;
}

QCheckBox* CheckBox(QWidget* parent, const char* name, const QString& text, const QRect& at) {
  auto* box = new QCheckBox(text, parent);
  box->setObjectName(name);
  box->setGeometry(at);
  return box;
}

QRadioButton* RadioButton(QWidget* parent, const char* name, const QString& text, const QRect& at) {
  auto* radio = new QRadioButton(text, parent);
  radio->setObjectName(name);
  radio->setGeometry(at);
  return radio;
}

QPushButton* Button(QWidget* parent, const char* name, const QString& text, const QRect& at) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  button->setGeometry(at);
  return button;
}

QLineEdit* Edit(QWidget* parent, const char* name, const QRect& at, int max_length) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setGeometry(at);
  // A max_length of zero or less leaves QLineEdit's own default maximum in place.
  if (max_length > 0) edit->setMaxLength(max_length);
  return edit;
}

QPlainTextEdit* Memo(QWidget* parent, const char* name, const QRect& at) {
  auto* memo = new QPlainTextEdit(parent);
  memo->setObjectName(name);
  memo->setGeometry(at);
  return memo;
}

QProgressBar* ProgressBar(QWidget* parent, const char* name, const QRect& at) {
  auto* bar = new QProgressBar(parent);
  bar->setObjectName(name);
  bar->setGeometry(at);
  // Bars start empty on a 0–100 scale, so callers pass percentages directly.
  bar->setRange(0, 100);
  bar->setValue(0);
  return bar;
}

ImageButton* Image(QWidget* parent, const char* name, const char* artwork, bool selectable,
                   const QString& text, QPoint at) {
  // ImageButton sizes itself from its picture, so only the top-left point is placed here.
  auto* image = new ImageButton(parent, name, artwork, selectable, text);
  image->move(at);
  return image;
}

QTableWidget* Grid(QWidget* parent, const char* name, const QRect& at, int rows,
                   std::initializer_list<int> column_widths, int row_height) {
  // The column count is the number of widths given; e.g. rows 5 with {60, 120} makes a 5×2 grid.
  auto* grid = new QTableWidget(rows, static_cast<int>(column_widths.size()), parent);
  grid->setObjectName(name);
  grid->setGeometry(at);
  grid->horizontalHeader()->hide();
  grid->verticalHeader()->hide();
  // The minimum is lowered first so that a small row_height can become the default row height.
  grid->verticalHeader()->setMinimumSectionSize(row_height);
  grid->verticalHeader()->setDefaultSectionSize(row_height);
  grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  int column = 0;
  for (int width : column_widths) grid->setColumnWidth(column++, width);
  for (int r = 0; r < rows; ++r) {
    // Every cell gets an empty item up front, so the page can set text on any cell without
    // creating items.
    for (int c = 0; c < grid->columnCount(); ++c) grid->setItem(r, c, new QTableWidgetItem());
  }
  return grid;
}

void SetPointSize(QWidget* widget, int points, bool bold) {
  QFont font = widget->font();
  font.setPointSize(points);
  font.setBold(bold);
  widget->setFont(font);
}

}  // namespace ririzuv::form
