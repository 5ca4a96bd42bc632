// The controller channel: the sector command protocol (send a frame as LBA reads, poll sector 17
// for the reply) and the six commands built on it. One exchange — open, send, poll, close —
// holds the channel lock, so exchanges from the detection worker and the main thread never
// interleave even if the monitor's flags were to let them.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>

#include "device/controller_result.h"
#include "device/drive_handle.h"
#include "device/sector_command_frame.h"
#include "form/ui_port.h"
#include "platform/clock.h"
#include "platform/drive_io.h"

namespace ririzuv {

// Which drive the self-opening commands address: the drive being probed while a detection run
// probes drives, otherwise the drive of the current slot.
struct DriveSelection {
  std::atomic<uint8_t> probing{0};  // set by discovery for the length of a probe
  std::atomic<int> probed_drive{-1};
  std::atomic<int> current_drive{-1};

  int Selected() const { return probing.load() ? probed_drive.load() : current_drive.load(); }
};

inline constexpr uint32_t kQueryIdentifyLimitMs = 1000;
inline constexpr uint32_t kCommandLimitMs = 3000;
inline constexpr uint32_t kAtaPollLimitCount = 3;
inline constexpr uint32_t kPollSleepMs = 10;
// The pause the controller wants between two queries.
inline constexpr uint32_t kQueryGapMs = 200;

// Query sub-codes.
namespace query {
inline constexpr uint8_t kIdentify = 0x10;
inline constexpr uint8_t kEnclosureInfo = 0x11;
inline constexpr uint8_t kArrayInfo = 0x15;
inline constexpr uint8_t kMemberInfo = 0x17;
inline constexpr uint8_t kScheduleOff = 0x72;
}  // namespace query

class ControllerChannel {
 public:
  ControllerChannel(DriveIo& io, Clock& clock, UiPort& ui);
  ControllerChannel(const ControllerChannel&) = delete;
  ControllerChannel& operator=(const ControllerChannel&) = delete;

  DriveIo& io() { return io_; }
  Clock& clock() { return clock_; }
  UiPort& ui() { return ui_; }
  DriveSelection& selection() { return selection_; }
  // A flag that, once set, makes the exchange in progress give up at its next sector read:
  // a program shutting down must not sit out a whole frame and reply wait on a slow device.
  // The half-sent frame is harmless, the controller drops it at the next preamble.
  void set_cancel(const std::atomic<uint8_t>* flag) { cancel_ = flag; }

  // Held by callers that run several commands on one handle (the flash unit loops).
  [[nodiscard]] std::unique_lock<std::recursive_mutex> LockExchange() {
    return std::unique_lock<std::recursive_mutex>(mutex_);
  }

  // Protocol steps, on an open handle.
  [[nodiscard]] ControllerResult SendSectorCommand(const DriveHandle& handle,
                                                   const SectorCommandFrame& frame);
  [[nodiscard]] ControllerResult PollSectorReply(const DriveHandle& handle, uint32_t limit);

  // Commands that open the drive themselves (the selection rule, or an explicit drive).
  [[nodiscard]] ControllerResult QueryController(uint8_t sub, std::span<uint8_t, 512> reply_out);
  [[nodiscard]] ControllerResult QueryControllerOn(int drive, uint8_t sub,
                                                   std::span<uint8_t, 512> reply_out);
  [[nodiscard]] ControllerResult IssueAtaCommand(uint8_t ata, uint8_t port,
                                                 std::span<uint8_t, 512> reply_out);
  [[nodiscard]] ControllerResult FetchAtaData(uint8_t ata, uint8_t port, uint8_t chunk,
                                              std::span<uint8_t, 512> reply_out);
  // The relay commands on a named drive: a pass over several enclosures names each one, so a
  // selection changed by the user between two of its commands cannot redirect the rest.
  [[nodiscard]] ControllerResult IssueAtaCommandOn(int drive, uint8_t ata, uint8_t port,
                                                   std::span<uint8_t, 512> reply_out);
  [[nodiscard]] ControllerResult FetchAtaDataOn(int drive, uint8_t ata, uint8_t port, uint8_t chunk,
                                                std::span<uint8_t, 512> reply_out);

  // Flash commands on the caller's handle. The address travels as address / 128.
  [[nodiscard]] ControllerResult ReadFlashChunk(const DriveHandle& handle, uint32_t address,
                                                std::span<uint8_t, 128> out);
  [[nodiscard]] ControllerResult WriteFlashChunk(const DriveHandle& handle, uint32_t address,
                                                 std::span<const uint8_t, 128> in);
  [[nodiscard]] ControllerResult EraseFlashBlock(const DriveHandle& handle, uint32_t address);

  // The bridge kind of the last valid reply and the last normalised status (0xF2 after silence).
  uint8_t LastBridgeKind() const { return last_bridge_kind_.load(); }
  uint8_t LastStatus() const { return last_status_; }
  // The sector buffer: after a poll it holds the last sector read from LBA 17.
  const ReplySector& SectorBuffer() const { return sector_; }

 private:
  struct ExchangeOutcome;
  void RunExchange(int drive, const SectorCommandFrame& frame, uint32_t limit,
                   ExchangeOutcome& out);
  ControllerResult RunSelfOpening(int drive, const SectorCommandFrame& frame, uint32_t limit,
                                  std::span<uint8_t, 512> reply_out);
  ControllerResult RunOnHandle(const DriveHandle& handle, const SectorCommandFrame& frame,
                               uint32_t limit);
  bool ReadOne(const DriveHandle& handle, uint32_t lba);
  bool Cancelled() const;
  // 0 when the valid reply's status says executed, else that status.
  ControllerResult ResultOfReply() const;

  DriveIo& io_;
  Clock& clock_;
  UiPort& ui_;
  DriveSelection selection_;
  std::atomic<const std::atomic<uint8_t>*> cancel_{nullptr};
  std::recursive_mutex mutex_;
  ReplySector sector_{};
  uint8_t last_status_ = 0;
  std::atomic<uint8_t> last_bridge_kind_{0};
};

// The 16-bit flash unit number (address / 128), high byte first.
std::array<uint8_t, 2> FlashUnitBytes(uint32_t address);

}  // namespace ririzuv
