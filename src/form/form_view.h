// What the monitoring code needs of the main window, addressed by the controls' form names
// ("CheckBox1", "StaticText1", "Label18", "Image0_D1", ...). The Qt window implements it by
// objectName lookups; tests record it. Keeping it name-based lets the monitor say exactly which
// control a rule applies to without knowing any widget type.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ririzuv {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};
inline constexpr Rgb kRed{255, 0, 0};
inline constexpr Rgb kBlue{0, 0, 255};
inline constexpr Rgb kNavy{0, 0, 128};

// Picture variants of the image buttons and selectors.
enum class ImageVariant { kNormal, kYellow, kWhite };

class FormView {
 public:
  virtual ~FormView() = default;

  // Generic control properties; unknown names are ignored (and reported by tests' fakes).
  virtual void SetText(std::string_view control, std::string_view text) = 0;
  virtual std::string Text(std::string_view control) const = 0;
  virtual void SetVisible(std::string_view control, bool visible) = 0;
  virtual bool IsVisible(std::string_view control) const = 0;
  virtual void SetEnabled(std::string_view control, bool enabled) = 0;
  virtual void SetChecked(std::string_view control, bool checked) = 0;
  virtual bool IsChecked(std::string_view control) const = 0;
  virtual void SetColor(std::string_view control, Rgb color) = 0;
  virtual void SetHint(std::string_view control, std::string_view hint) = 0;
  virtual void SetImageVariant(std::string_view control, ImageVariant variant) = 0;
  virtual void SetProgress(std::string_view control, int value) = 0;

  // Window-level state.
  virtual void SetWindowTitle(std::string_view title) = 0;
  virtual int CurrentPage() const = 0;  // index in Notebook1: 0 Status .. 5 SMART
  virtual void SetTimerEnabled(int timer, bool enabled) = 0;  // Timer1 .. Timer5
  virtual bool IsTimerEnabled(int timer) const = 0;
};

}  // namespace ririzuv
