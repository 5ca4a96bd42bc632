// Measures how long the GUI thread goes without handling events: a 10 ms precise timer notes the
// longest time between two of its shots. Used by the slow-device benchmark (RIRIZUV_EVENT_GAPS).
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <string>

namespace ririzuv {

class EventGapProbe : public QObject {
  Q_OBJECT

 public:
  static constexpr int kIntervalMs = 10;

  explicit EventGapProbe(QObject* parent = nullptr);
  void Start();
  void Stop() { timer_.stop(); }

  // Longest time between two shots, in milliseconds; 0 before the second shot.
  [[nodiscard]] double longest_ms() const { return longest_ns_ / 1e6; }
  // Shots that came more than 50 ms after the one before.
  [[nodiscard]] int gaps_over_50_ms() const { return over_50_ms_; }
  [[nodiscard]] int shots() const { return shots_; }
  // One line for a log: "longest gap between event handling: 12.3 ms over 2900 shots (0 over 50
  // ms)".
  [[nodiscard]] std::string Summary() const;

 private:
  void Shot();

  QTimer timer_;
  QElapsedTimer clock_;
  qint64 last_ns_ = -1;
  qint64 longest_ns_ = 0;
  qint64 longest_end_ns_ = 0;  // when the longest gap ended, since Start()
  int shots_ = 0;
  int over_50_ms_ = 0;
};

}  // namespace ririzuv
