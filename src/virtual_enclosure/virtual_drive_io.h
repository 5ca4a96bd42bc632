// The virtual enclosure as a DriveIo backend: physical drives 0..9 that are absent, plain disks
// or enclosures with an emulated controller, driven by a scenario on the given Clock. Thread-safe;
// the introspection calls are for tests and show the state as of the clock's present.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "platform/clock.h"
#include "platform/drive_io.h"
#include "virtual_enclosure/controller.h"
#include "virtual_enclosure/fault.h"
#include "virtual_enclosure/scenario.h"

namespace ririzuv::virtual_enclosure {

struct DriveStats {
  uint32_t opens = 0;  // successful ones
  uint32_t failed_opens = 0;
  uint32_t closes = 0;
  uint32_t reads = 0;  // READ(10) commands, failed ones included
  uint32_t failed_reads = 0;
  uint32_t writes = 0;
  uint32_t inquiries = 0;
  std::vector<uint32_t> read_lbas;  // the start LBAs of the READ(10)s, in order (recent ones)
};

class VirtualDriveIo final : public DriveIo {
 public:
  VirtualDriveIo(const Scenario& scenario, Clock& clock);
  ~VirtualDriveIo() override;

  DriveOpenResult Open(unsigned drive_number, DriveAccess access) override;
  bool Execute(int handle, const ScsiCommand& command, std::span<uint8_t> data) override;
  void Close(int handle) override;

  // Introspection.
  ScenarioTime Now() const;
  DriveStats Stats(unsigned drive);
  bool IsEnclosure(unsigned drive) const;
  std::optional<EnclosureState> Enclosure(unsigned drive);
  std::optional<ControllerLog> Log(unsigned drive);
  std::optional<AtaResult> LastAtaResult(unsigned drive);
  std::vector<uint8_t> FlashContents(unsigned drive);
  uint32_t NorViolations(unsigned drive);
  size_t OpenHandles();
  // CPU the emulation itself has spent on the callers' threads (a real drive costs a syscall).
  std::chrono::nanoseconds CpuSpent() const { return std::chrono::nanoseconds(cpu_ns_.load()); }
  // The sector a plain read returns, ignoring the controller's reply.
  std::array<uint8_t, 512> DiskSector(unsigned drive, uint32_t lba);

  // Changes for tests beyond what the scenario scripts.
  void UpdateEnclosure(unsigned drive, const std::function<void(EnclosureState&)>& change);
  void SetAttached(unsigned drive, bool attached);
  // Told (under the emulation's lock: only queue work there) when a drive is attached or
  // detached, as a USB bus would announce it.
  void SetHotplugListener(std::function<void(unsigned drive, bool attached)> listener);
  // Applies the scenario events that are due, as any device access would.
  void CatchUpNow();
  // How long until the scenario's next attach or detach; nothing when none is ahead. A bus
  // watcher sleeps that long instead of looking on a timer.
  std::optional<ScenarioTime> NextBusEventIn();
  // When the scenario next changes something on its own, on the clock's time line: its next
  // event, or a fault window opening or closing. Nothing when the rest is quiet.
  std::optional<std::chrono::nanoseconds> NextChange();
  void SetAnswering(unsigned drive, bool answering);
  // Drops the command and read histories kept for introspection, so a long run that measures
  // its own memory sees the product's, not the emulation's bounded record of it.
  void ForgetHistory();
  void AddFault(const Fault& fault);

 private:
  struct Drive {
    DriveSetup setup;
    bool attached = false;
    std::unique_ptr<VirtualController> controller;
    std::map<uint32_t, std::array<uint8_t, 512>> written;
    DriveStats stats;
  };

  // Applies every scenario event that is due and brings the controllers up to the present.
  ScenarioTime CatchUp();
  void Apply(const ScenarioEvent& event);
  bool Read(Drive& drive, unsigned number, uint32_t lba, uint8_t count, std::span<uint8_t> data);
  bool Write(Drive& drive, uint32_t lba, uint8_t count, std::span<const uint8_t> data);
  void Inquiry(const Drive& drive, std::span<uint8_t> data) const;
  Drive* DriveAt(unsigned drive);

  Clock& clock_;
  std::function<void(unsigned drive, bool attached)> hotplug_;
  const std::chrono::nanoseconds created_;
  std::mutex mutex_;
  std::array<Drive, kVirtualDriveCount> drives_;
  std::vector<ScenarioEvent> events_;  // sorted by time
  size_t next_event_ = 0;
  FaultBook faults_;
  std::map<int, unsigned> handles_;
  int next_handle_ = 100;
  std::atomic<int64_t> cpu_ns_{0};
  struct CpuMeter {
    std::atomic<int64_t>& total;
    std::chrono::nanoseconds start = ThreadCpuTime();
    ~CpuMeter() { total += (ThreadCpuTime() - start).count(); }
  };
};

}  // namespace ririzuv::virtual_enclosure
