// The monitoring loop: device-change debounce and detection hand-over (Timer4), the 5-second
// status poll (Timer2 + PollEnclosures), the SMART countdown (Timer3), the upgrade progress
// display (Timer1), device check boxes and captions. Timers are methods: the window's timers
// call them, tests call them directly with a manual clock. Runs on the main thread except
// DetectThreadStep (the detection worker) and TRaidThreadStep (the hand-over worker).
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "device/controller_channel.h"
#include "device/flash_access.h"
#include "discovery/enclosure_discovery.h"
#include "enclosure/enclosure_status.h"
#include "enclosure/firmware_revision.h"
#include "form/control_names.h"
#include "form/form_view.h"
#include "form/main_thread_dispatcher.h"
#include "monitor/monitor_flags.h"
#include "monitor/status_page.h"

namespace ririzuv {

// Calls out to subsystems that plug into the loop. Each starts as a named no-op.
struct MonitorHooks {
  std::function<void(uint8_t changed_mask)> log_pass;
  std::function<void()> refresh_schedule_status;
  std::function<void()> send_schedule_query;
  std::function<void(uint8_t ata_feature)> smart_fetch;  // 0xD1 thresholds, 0xD0 data
  std::function<void(const DetectionTables& old_tables, const DetectionTables& new_tables)>
      detect_device_changes;
  std::function<void()> show_current_page;
  // After a detection has been adopted (for console output and the window's captions).
  std::function<void(const DetectionTables& tables)> detection_adopted;
  // After each poll of the enclosure in shown slot `index`: whether its controller answered.
  std::function<void(int index, bool answered)> poll_result;
};

inline constexpr int kMaxShownDevices = 2;
inline constexpr char kDriveDetecting[] = "Drive detecting";
inline constexpr int kRebuildLoopBound = 16;

class Monitor {
 public:
  Monitor(ControllerChannel& channel, FlashAccess& flash, const VolumeTable& volumes,
          FormView& view, std::string product_title);
  ~Monitor();
  Monitor(const Monitor&) = delete;
  Monitor& operator=(const Monitor&) = delete;

  MonitorFlags flags;
  MonitorHooks hooks;

  // The start-up part of window creation: resets state and requests the first detection.
  void Start();

  void Timer1Timer();
  void Timer2Timer();
  void Timer3Timer();
  void Timer4Timer();
  void Timer5Timer() {}

  void PollEnclosures();
  void RefreshDeviceCaptions();
  void CheckBox1Click() { DeviceCheckBoxClick(0); }
  void CheckBox3Click() { DeviceCheckBoxClick(1); }
  // The system's device-change notification.
  void OnDeviceChange() { flags.DeviceChangeCounter = kDeviceChangeStart; }
  // Redraws the Status page for the displayed enclosure.
  void RefreshStatusPage(bool force);
  // The Status page's device selectors.
  void SelectDisplayedDevice(int index);
  // The Upgrade page's device selectors and entering that page: the chosen enclosure becomes the
  // one device commands address.
  void SelectUpgradeDevice(int index);

  // Worker bodies, one step each; the threads loop over them until told to stop.
  // True when a detection ran (otherwise the caller sleeps 100 ms).
  bool DetectThreadStep();
  // True when a hand-over was made (the caller sleeps 50 ms either way).
  bool TRaidThreadStep(MainThreadDispatcher& dispatcher);
  // The hand-over itself, on the main thread: serves exactly one request.
  void HandOver();

  // Read-only views for the window, the CLI and tests.
  const DetectionTables& current() const { return current_; }
  const EnclosureStatusTable& records() const { return records_; }
  EnclosureStatusTable& mutable_records() { return records_; }
  EnclosureDiscovery& discovery() { return discovery_; }
  int displayed_index() const { return displayed_index_; }
  int upgrade_page_index() const { return upgrade_page_index_; }
  int current_index() const { return current_index_; }
  uint8_t failure_counter(int index) const { return failure_counter_[index]; }
  uint32_t failed_polls(int index) const { return failed_polls_[index]; }
  bool rebuild_active(int index) const { return rebuild_active_[index]; }
  uint32_t poll_counter() const { return poll_counter_; }
  const std::string& firmware_text() const { return firmware_text_; }
  const std::array<std::string, kMaxSlots>& captions() const { return captions_; }
  std::chrono::system_clock::time_point time_stamp() const { return time_stamp_; }
  std::chrono::system_clock::time_point event_time() const { return event_time_; }
  int detections_run() const { return detections_run_.load(); }
  StatusPage& status_page() { return status_page_; }

  static const char* DeviceCheckBox(int index) { return control::DeviceCheck(index); }

 private:
  struct DriveSetSignature {
    int letters = 0;
    int drives = 0;
    bool operator==(const DriveSetSignature&) const = default;
  };
  DriveSetSignature ReadSignature();
  void PauseBetweenQueries();
  void RequestDetection();
  void AdoptDetection();
  void SetMenuImagesEnabled(bool enabled);
  void ShowDeviceImages(int index, bool shown);
  void DeviceCheckBoxClick(int index);
  void PaintDeviceSelectors();
  // Polls of a shown enclosure failed (or answered again): the page stops claiming a state it no
  // longer knows, and the status bar says so.
  void NoteNotAnswering(int index);
  void NoteAnsweringAgain(int index);
  enum class PollOutcome { kAnswered, kFailed, kAborted };
  PollOutcome PollOne(int index, const std::string& counter);
  bool Aborted() const { return flags.MaintenanceBusy.load() || flags.ShuttingDown.load(); }
  void Panel(int panel, const std::string& text) { ui_.SetStatusPanel(panel, text); }
  int DriveOf(int index) const { return current_.slots[index].drive(); }

  ControllerChannel& channel_;
  Clock& clock_;
  UiPort& ui_;
  FormView& view_;
  std::atomic<uint32_t>& progress_;
  std::string product_title_;
  EnclosureStatusTable records_{};
  EnclosureStatusTable detect_records_{};  // the worker's copy, adopted with the detection
  EnclosureDiscovery discovery_;
  DetectionTables current_;
  DetectionTables new_;
  std::array<std::chrono::system_clock::time_point, kMaxSlots> change_time_{};
  std::array<uint8_t, kMaxShownDevices> failure_counter_{};
  std::array<uint32_t, kMaxShownDevices> failed_polls_{};  // in a row; 0 while it answers
  int burst_ticks_ = 0;  // Timer4 ticks since the first device change of the current burst
  std::array<bool, kMaxShownDevices> rebuild_active_{};
  std::array<std::string, kMaxSlots> captions_;
  DriveSetSignature stored_signature_;
  uint32_t poll_counter_ = 0;
  int displayed_index_ = 0;
  int upgrade_page_index_ = 0;
  int current_index_ = 0;
  uint8_t handover_guard_ = 0;
  std::string firmware_text_;
  FirmwareSwitches switches_{};
  std::chrono::system_clock::time_point time_stamp_{};
  std::chrono::system_clock::time_point event_time_{};
  uint8_t mail_event_number_ = 0;
  std::atomic<int> detections_run_{0};
  StatusPage status_page_;
};

}  // namespace ririzuv
