// A FormView with no window: it keeps every control's state, so the monitor can run headless
// (the console monitor) and tests can look at exactly what would be shown. In strict mode (the
// tests') a control the window does not define is recorded in `unknown_names`.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "form/form_view.h"

namespace ririzuv {

class FormStateView : public FormView {
 public:
  struct Control {
    std::string text;
    bool visible = true;
    bool enabled = true;
    bool checked = false;
    Rgb color{};
    std::string hint;
    ImageVariant variant = ImageVariant::kNormal;
    int progress = 0;
    int text_writes = 0;
  };

  void SetText(std::string_view c, std::string_view text) override {
    auto& ctl = At(c);
    ctl.text = std::string(text);
    ++ctl.text_writes;
  }
  std::string Text(std::string_view c) const override { return Get(c).text; }
  void SetVisible(std::string_view c, bool v) override { At(c).visible = v; }
  bool IsVisible(std::string_view c) const override { return Get(c).visible; }
  void SetEnabled(std::string_view c, bool v) override { At(c).enabled = v; }
  void SetChecked(std::string_view c, bool v) override { At(c).checked = v; }
  bool IsChecked(std::string_view c) const override { return Get(c).checked; }
  void SetColor(std::string_view c, Rgb color) override { At(c).color = color; }
  void SetHint(std::string_view c, std::string_view h) override { At(c).hint = std::string(h); }
  void SetImageVariant(std::string_view c, ImageVariant v) override { At(c).variant = v; }
  void SetProgress(std::string_view c, int value) override { At(c).progress = value; }
  void SetWindowTitle(std::string_view t) override { title = std::string(t); }
  int CurrentPage() const override { return page; }
  void SetTimerEnabled(int timer, bool enabled) override {
    if (enabled) {
      timers.insert(timer);
    } else {
      timers.erase(timer);
    }
  }
  bool IsTimerEnabled(int timer) const override { return timers.count(timer) != 0; }

  const Control& Get(std::string_view c) const;

  std::map<std::string, Control, std::less<>> controls;
  std::string title;
  int page = 0;
  std::set<int> timers = {5};  // Timer5 runs from creation; start-up switches the others
  bool strict = false;
  mutable std::vector<std::string> unknown_names;

 private:
  Control& At(std::string_view c);
  void Check(std::string_view c) const;
};

}  // namespace ririzuv
