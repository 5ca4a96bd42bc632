/*
 * Carries out ConsoleUi's UiPort calls: message boxes become "Label: text" lines on standard
 * error, panel texts are stored under a mutex and passed on to an optional callback, and a pause
 * ticks once and then sleeps the whole time on the given clock.
 */
#include "cli/console_ui.h"

#include <ostream>

#include "platform/clock.h"

namespace ririzuv::cli {

void ConsoleUi::ShowMessage(std::string_view text, std::string_view caption, MessageIcon icon) {
  std::lock_guard lock(mutex_);
  std::string label(caption);
  // With no caption the label comes from the icon: kError gives "Error: text", and every other
  // icon gives "Message: text".
  if (label.empty()) label = icon == MessageIcon::kError ? "Error" : "Message";
  err_ << label << ": " << text << "\n";
}

void ConsoleUi::SetStatusPanel(int panel, std::string_view text) {
  {
    std::lock_guard lock(mutex_);
    panels_[panel] = std::string(text);
  }
  // The callback runs after the lock is released, so it may call panel() without waiting on the
  // same non-recursive mutex.
  if (on_panel_) on_panel_(panel, std::string(text));
}

void ConsoleUi::PauseHandlingEvents(Clock& clock, uint32_t ms) {
  ProcessPendingEvents();
  clock.SleepMs(ms);
  if (after_pause_) after_pause_();
}

std::string ConsoleUi::panel(int index) const {
  std::lock_guard lock(mutex_);
  auto it = panels_.find(index);
  return it == panels_.end() ? std::string() : it->second;
}

}  // namespace ririzuv::cli
