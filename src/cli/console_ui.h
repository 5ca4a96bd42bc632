// The CLI's UiPort: message boxes become lines on standard error ("Caption: text"); status-bar
// panels are kept so a command can show its last message; pending events are an optional tick
// used for progress lines.
#pragma once

#include <functional>
#include <iosfwd>
#include <map>
#include <mutex>
#include <string>

#include "form/ui_port.h"

namespace ririzuv::cli {

class ConsoleUi final : public UiPort {
 public:
  explicit ConsoleUi(std::ostream& err) : err_(err) {}
  void ShowMessage(std::string_view text, std::string_view caption, MessageIcon icon) override;
  void SetStatusPanel(int panel, std::string_view text) override;
  void ProcessPendingEvents() override {
    if (tick_) tick_();
  }
  // A console has no events to handle while it waits: one tick, then the whole pause.
  void PauseHandlingEvents(Clock& clock, uint32_t ms) override;
  void set_tick(std::function<void()> tick) { tick_ = std::move(tick); }
  // Called after such a pause: the program was idle, not stuck, while it slept.
  void set_after_pause(std::function<void()> after_pause) { after_pause_ = std::move(after_pause); }
  // Called with every status-bar text as it is set (e.g. to echo retries of a long command).
  void set_on_panel(std::function<void(int, const std::string&)> on_panel) {
    on_panel_ = std::move(on_panel);
  }
  std::string panel(int index) const;
  std::string PanelText(int index) const override { return panel(index); }

 private:
  std::ostream& err_;
  mutable std::mutex mutex_;
  std::map<int, std::string> panels_;
  std::function<void()> tick_;
  std::function<void()> after_pause_;
  std::function<void(int, const std::string&)> on_panel_;
};

}  // namespace ririzuv::cli
