// Small factories for the form's controls: each places one control at fixed coordinates on its
// parent and gives it its form name, so the page layouts read like the form they reproduce.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRect>
#include <QTableWidget>
#include <initializer_list>

#include "app/image_button.h"

namespace ririzuv::form {

// A named text label (a status value the program writes).
QLabel* Label(QWidget* parent, const char* name, const QRect& at,
              Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);
// Fixed caption text that the program never changes; it carries no form name.
QLabel* Caption(QWidget* parent, const QString& text, const QRect& at,
                Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);
// A framed panel; its own text is its caption, drawn at the top.
QLabel* Panel(QWidget* parent, const char* name, const QRect& at);
QCheckBox* CheckBox(QWidget* parent, const char* name, const QString& text, const QRect& at);
QRadioButton* RadioButton(QWidget* parent, const char* name, const QString& text, const QRect& at);
QPushButton* Button(QWidget* parent, const char* name, const QString& text, const QRect& at);
QLineEdit* Edit(QWidget* parent, const char* name, const QRect& at, int max_length = 0);
QPlainTextEdit* Memo(QWidget* parent, const char* name, const QRect& at);
QProgressBar* ProgressBar(QWidget* parent, const char* name, const QRect& at);
ImageButton* Image(QWidget* parent, const char* name, const char* artwork, bool selectable,
                   const QString& text, QPoint at);
// A string grid: no header sections; row 0 is an ordinary row the page fills like any other.
QTableWidget* Grid(QWidget* parent, const char* name, const QRect& at, int rows,
                   std::initializer_list<int> column_widths, int row_height);

void SetPointSize(QWidget* widget, int points, bool bold = false);

}  // namespace ririzuv::form
