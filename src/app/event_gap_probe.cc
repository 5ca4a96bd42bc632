/*
 * Measures the spacing between its precise 10 ms timer's shots on the GUI thread, keeping the
 * longest spacing, when it ended and how many went over 50 ms.
 */
#include "app/event_gap_probe.h"

#include <cstdio>

namespace ririzuv {
namespace {

// 50 ms in nanoseconds, the limit counted by over_50_ms_.
constexpr qint64 kReportedLimitNs = 50'000'000;

}  // namespace

EventGapProbe::EventGapProbe(QObject* parent) : QObject(parent) {
  timer_.setTimerType(Qt::PreciseTimer);
  timer_.setInterval(kIntervalMs);
  connect(&timer_, &QTimer::timeout, this, [this] { Shot(); });
}

void EventGapProbe::Start() {
  clock_.start();
  // Only last_ns_ is reset here; the longest gap and the counters keep their values across calls.
  last_ns_ = -1;
  timer_.start();
}

void EventGapProbe::Shot() {
  const qint64 now = clock_.nsecsElapsed();
  // The first shot after Start only records its time; with shots at 10 ms and 72 ms, the gap is 62
  // ms and counts as over 50 ms.
  if (last_ns_ >= 0) {
    const qint64 gap = now - last_ns_;
    if (gap > longest_ns_) {
      longest_ns_ = gap;
      longest_end_ns_ = now;
    }
    if (gap > kReportedLimitNs) ++over_50_ms_;
  }
  last_ns_ = now;
  ++shots_;
}

std::string EventGapProbe::Summary() const {
  char text[160];
  std::snprintf(text, sizeof text,
                "longest gap between event handling: %.1f ms (ended %.1f s after start) over %d "
                "shots (%d over 50 ms)",
                longest_ms(), longest_end_ns_ / 1e9, shots_, over_50_ms_);
  return text;
}

}  // namespace ririzuv
