// A UiPort that records everything shown, so tests assert on exact texts and captions.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "form/ui_port.h"

namespace ririzuv::testing {

struct ShownMessage {
  std::string text;
  std::string caption;
  MessageIcon icon;
};

class RecordingUi final : public UiPort {
 public:
  void ShowMessage(std::string_view text, std::string_view caption, MessageIcon icon) override {
    std::lock_guard lock(mutex_);
    messages.push_back({std::string(text), std::string(caption), icon});
  }
  void SetStatusPanel(int panel, std::string_view text) override {
    std::lock_guard lock(mutex_);
    panels[panel] = std::string(text);
    panel_history.push_back({panel, std::string(text)});
  }
  void ProcessPendingEvents() override {
    ++pumps;
    if (on_pump) on_pump();
  }
  std::string PanelText(int panel) const override {
    auto it = panels.find(panel);
    return it == panels.end() ? std::string() : it->second;
  }

  std::vector<ShownMessage> messages;
  std::map<int, std::string> panels;
  std::vector<std::pair<int, std::string>> panel_history;
  int pumps = 0;
  std::function<void()> on_pump;  // what a user does while events are handled

 private:
  std::mutex mutex_;
};

}  // namespace ririzuv::testing
