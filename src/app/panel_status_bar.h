// The main window's status bar: five fixed-width text panels, numbered from 0, and a double
// click that asks for the system information.
#pragma once

#include <QLabel>
#include <QStatusBar>
#include <array>

namespace ririzuv {

class PanelStatusBar : public QStatusBar {
  Q_OBJECT

 public:
  static constexpr int kPanelCount = 5;
  static constexpr std::array<int, kPanelCount> kPanelWidths = {100, 80, 80, 100, 250};

  explicit PanelStatusBar(QWidget* parent);

  // Out-of-range panels are ignored.
  void SetPanelText(int panel, const QString& text);
  [[nodiscard]] QString PanelText(int panel) const;
  void SetPanelWidth(int panel, int width);
  [[nodiscard]] QLabel* panel(int index) const;

 Q_SIGNALS:
  void doubleClicked();

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  std::array<QLabel*, kPanelCount> panels_{};
};

}  // namespace ririzuv
