// The console's pause between queries: it has no events to handle, so it sleeps the whole
// pause in one go (an idle monitor must not wake every 10 ms) and says it was idle, not stuck.
#include "cli/console_ui.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/clock.h"

namespace ririzuv::cli {
namespace {

TEST(ConsoleUiTest, PauseIsOneSleepBetweenATickAndTheIdleNote) {
  std::ostringstream err;
  ConsoleUi ui(err);
  ManualClock clock;
  std::string order;
  ui.set_tick([&] { order += "tick@" + std::to_string(clock.TickCountMs()) + " "; });
  ui.set_after_pause([&] { order += "idle@" + std::to_string(clock.TickCountMs()); });
  ui.PauseHandlingEvents(clock, 200);
  EXPECT_EQ(order, "tick@0 idle@200");
  EXPECT_EQ(clock.Slept(), std::chrono::milliseconds(200));
}

}  // namespace
}  // namespace ririzuv::cli
