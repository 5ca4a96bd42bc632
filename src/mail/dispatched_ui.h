// The UiPort the mail worker reports through: message boxes are handed to the main thread by
// the dispatcher, which gives up once the program is closing, so a worker showing an error can
// never hold up a window that is waiting for that worker to end.
#pragma once

#include <functional>
#include <string>

#include "form/ui_port.h"
#include "mail/mail_service.h"

namespace ririzuv::mail {

class DispatchedUi final : public UiPort {
 public:
  DispatchedUi(UiPort& ui, RunOnMainThread run_on_main)
      : ui_(ui), run_on_main_(std::move(run_on_main)) {}

  void ShowMessage(std::string_view text, std::string_view caption, MessageIcon icon) override {
    const std::string t(text), c(caption);
    run_on_main_([&] { ui_.ShowMessage(t, c, icon); });
  }
  void SetStatusPanel(int panel, std::string_view text) override {
    ui_.SetStatusPanel(panel, text);
  }
  void ProcessPendingEvents() override { ui_.ProcessPendingEvents(); }

 private:
  UiPort& ui_;
  RunOnMainThread run_on_main_;
};

}  // namespace ririzuv::mail
