/*
 * Draws an upgrade's flash progress on standard error. SetStepCaption closes any open bar line,
 * names the step and forces a redraw. Draw rewrites the bar in place only when the shared counter
 * has moved. ShowProgressPanel(false) ends the line and clears the step, which keeps Draw silent
 * until the next caption.
 */
#include "cli/console_upgrade_view.h"

#include <algorithm>
#include <ostream>

namespace ririzuv::cli {
namespace {

constexpr int kBarWidth = 30;
constexpr const char* kStepWords[] = {" erase", " program", " verify"};

}  // namespace

void ConsoleUpgradeView::SetStepCaption(std::string_view text) {
  BreakLine();
  step_ = std::string(text);
  for (int n = 1; n <= 3; ++n) {
    // "Process 2 / 3" becomes "Process 2 / 3 program"; any other caption is kept as it is.
    if (step_ == "Process " + std::to_string(n) + " / 3") step_ += kStepWords[n - 1];
  }
  // The next Draw must write even if the count has not changed since the last step.
  drawn_ = ~0u;
  if (!terminal_) err_ << step_ << "\n" << std::flush;
  Draw();
}

void ConsoleUpgradeView::Draw() {
  if (!terminal_ || step_.empty()) return;
  const uint32_t done = progress_.load();
  if (done == drawn_) return;
  drawn_ = done;
  // For example, 50 done of a maximum of 200 gives 50 * 30 / 200 = 7 '#' and 23 '.'. The product
  // is taken in 64 bits, and min keeps counts above the maximum from overfilling the bar.
  const int filled = std::min(kBarWidth, static_cast<int>(uint64_t{done} * kBarWidth / maximum_));
  err_ << "\r" << step_ << " [" << std::string(filled, '#') << std::string(kBarWidth - filled, '.')
       << "] " << done << "/" << maximum_ << std::flush;
  line_open_ = true;
}

void ConsoleUpgradeView::BreakLine() {
  if (line_open_) err_ << "\n" << std::flush;
  line_open_ = false;
}

void ConsoleUpgradeView::ShowProgressPanel(bool shown) {
  if (!shown) {
    BreakLine();
    step_.clear();
  }
}

}  // namespace ririzuv::cli
