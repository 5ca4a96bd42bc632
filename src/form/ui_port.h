// The one way domain code shows something to the user: message boxes, status-bar panels, and
// letting the window process pending events during a long device loop. The window implements it
// with real widgets, the CLI on the terminal, tests with a recording fake.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ririzuv {

class Clock;

enum class MessageIcon { kNone, kError, kExclamation, kInformation };

class UiPort {
 public:
  virtual ~UiPort() = default;
  // May be called from any thread; implementations hand it to the UI thread.
  virtual void ShowMessage(std::string_view text, std::string_view caption, MessageIcon icon) = 0;
  virtual void SetStatusPanel(int panel, std::string_view text) = 0;
  // Lets the UI breathe between device steps; a no-op off the UI thread.
  virtual void ProcessPendingEvents() = 0;
  // Waits `ms` on `clock` while the UI keeps handling its events. By default: pending events
  // every 10 ms. A UI that can sleep until an event comes (or has no events) does better: an
  // idle monitor pauses between queries many times a minute.
  virtual void PauseHandlingEvents(Clock& clock, uint32_t ms);
  // What a status-bar panel shows now (a failure box repeats the message panel's last text).
  // Empty where the implementation keeps no panels.
  virtual std::string PanelText(int /*panel*/) const { return {}; }
};

// For headless use where nothing is shown: messages are dropped.
class NullUi final : public UiPort {
 public:
  void ShowMessage(std::string_view, std::string_view, MessageIcon) override {}
  void SetStatusPanel(int, std::string_view) override {}
  void ProcessPendingEvents() override {}
};

}  // namespace ririzuv
