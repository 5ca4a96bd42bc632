/*
 * Emulates a set of drives behind the DriveIo interface: each drive is absent, a plain disk or an
 * enclosure whose VirtualController produces a reply sector, and a scenario's time-sorted events
 * change them as the Clock advances. Open, Execute and most introspection calls take the mutex and
 * first call CatchUp, which replays the due events in order and advances each controller. Open
 * hands out integer handles mapped to drive numbers, and Execute dispatches READ(10), WRITE(10)
 * and INQUIRY on them. Reads can gain latency and errors from the FaultBook. Written sectors are
 * kept in a per-drive map, unwritten ones read as zeros, and changes in attachment are announced
 * through the hotplug listener.
 */
#include "virtual_enclosure/virtual_drive_io.h"

#include <algorithm>
#include <cerrno>

namespace ririzuv::virtual_enclosure {
namespace {

// One sector of the emulated disks; reads and writes move whole multiples of it, so a READ(10) of
// count 3 needs a buffer of at least 1536 bytes.
constexpr size_t kSectorBytes = 512;
// Length of the INQUIRY data; Execute refuses a shorter buffer before Inquiry fills it.
constexpr size_t kInquiryBytes = 36;
// A long demo session must not grow without bound: the oldest half of the history goes.
constexpr size_t kHistoryLimit = 1 << 16;

// Writes `text` into `width` bytes starting at `at`, cut to fit and padded with spaces, as the
// fixed ASCII fields of INQUIRY need; the caller must provide at + width bytes. For example, "VD"
// in width 8 gives 'V', 'D' and six spaces.
void PutPadded(std::span<uint8_t> out, size_t at, const std::string& text, size_t width) {
  for (size_t i = 0; i < width; ++i) {
    out[at + i] = i < text.size() ? static_cast<uint8_t>(text[i]) : uint8_t{' '};
  }
}

}  // namespace

// Copies each drive's setup; a drive starts attached only if it is present and its setup says so,
// and only enclosures get a controller, which shares faults_ with the reads. created_ is the
// clock's reading here, so scenario times count from construction.
VirtualDriveIo::VirtualDriveIo(const Scenario& scenario, Clock& clock)
    : clock_(clock), created_(clock.SinceStart()), faults_(scenario.faults) {
  for (unsigned k = 0; k < kVirtualDriveCount; ++k) {
    Drive& d = drives_[k];
    d.setup = scenario.drives[k];
    d.attached = d.setup.kind != DriveKind::kAbsent && d.setup.attached;
    if (d.setup.kind == DriveKind::kEnclosure) {
      d.controller = std::make_unique<VirtualController>(d.setup.enclosure, k, &faults_);
    }
  }
  events_ = scenario.events;
  // A stable sort keeps events with equal times in script order, so a detach and an attach
  // scripted for the same instant apply in the order written.
  std::stable_sort(events_.begin(), events_.end(),
                   [](const ScenarioEvent& a, const ScenarioEvent& b) { return a.at < b.at; });
}

VirtualDriveIo::~VirtualDriveIo() = default;

// Scenario time is clock time since this object was built, not since the clock started.
ScenarioTime VirtualDriveIo::Now() const { return clock_.SinceStart() - created_; }

// Null for numbers at or above kVirtualDriveCount, which callers check before use.
VirtualDriveIo::Drive* VirtualDriveIo::DriveAt(unsigned drive) {
  return drive < kVirtualDriveCount ? &drives_[drive] : nullptr;
}

// Must run with mutex_ held. Each controller is advanced to an event's own time before that event
// is applied, then all are advanced to now. Returns the time it caught up to.
ScenarioTime VirtualDriveIo::CatchUp() {
  const ScenarioTime now = Now();
  // next_event_ only moves forward, so each event applies at most once.
  while (next_event_ < events_.size() && events_[next_event_].at <= now) {
    const ScenarioEvent& e = events_[next_event_++];
    // The world as it was when the event happened, so a rebuild that finished before a later
    // event is already finished when that event applies.
    for (Drive& d : drives_) {
      if (d.controller) d.controller->Advance(e.at);
    }
    Apply(e);
  }
  for (Drive& d : drives_) {
    if (d.controller) d.controller->Advance(now);
  }
  return now;
}

// Attach and detach only set the attached flag. All other kinds act on an enclosure's state and
// are ignored for drives without a controller. Events for absent or out-of-range drives are
// dropped.
void VirtualDriveIo::Apply(const ScenarioEvent& e) {
  Drive* d = DriveAt(e.drive);
  if (!d || d->setup.kind == DriveKind::kAbsent) return;
  if (e.kind == EventKind::kAttached || e.kind == EventKind::kDetached) {
    const bool attached = e.kind == EventKind::kAttached;
    // The listener hears only a real change; a repeated attach or detach is not announced again.
    if (d->attached != attached && hotplug_) hotplug_(e.drive, attached);
    d->attached = attached;
    return;
  }
  if (!d->controller) return;
  VirtualController& c = *d->controller;
  EnclosureState& s = c.state();
  // Only the low bit of the port is used, so port 2 addresses port 0 and port 3 addresses port 1.
  MemberDisk& disk = s.ports[e.port & 1];
  // Pulling or failing the port being rebuilt cancels the rebuild.
  const bool rebuilt_port = s.rebuild.active && s.rebuild.port == (e.port & 1);
  switch (e.kind) {
    case EventKind::kDiskPulled:
      disk.state = port_state::kAbsent;
      if (rebuilt_port) s.rebuild.active = false;
      break;
    case EventKind::kDiskInserted:
      // An insert may carry a whole new disk description; without one the previous disk's data
      // stays and only its state changes.
      if (e.disk) disk = *e.disk;
      disk.state = e.state.value_or(port_state::kInserted);
      break;
    case EventKind::kDiskFailed:
      disk.state = e.state.value_or(port_state::kDropped);
      if (rebuilt_port) s.rebuild.active = false;
      break;
    case EventKind::kRebuildStart:
      c.StartRebuild(e.port, e.progress, e.rate, e.at);
      break;
    case EventKind::kRebuildComplete:
      c.CompleteRebuild();
      break;
    case EventKind::kControllerStop:
      c.set_answering(false);
      break;
    case EventKind::kControllerStart:
      c.set_answering(true);
      break;
    case EventKind::kBadSectors:
      // The flag bit set depends on whether this port is the one PortOfHdd(s, 1) returns. The LBAs
      // are appended, duplicates included.
      s.bad_sectors.disks |= (e.port & 1) == PortOfHdd(s, 1) ? 0x04 : 0x08;
      s.bad_sectors.lbas.insert(s.bad_sectors.lbas.end(), e.lbas.begin(), e.lbas.end());
      break;
    case EventKind::kEnvironment:
      if (e.temperature) s.hybrid.temperature = *e.temperature;
      if (e.fan_rpm) s.hybrid.fan_rpm = *e.fan_rpm;
      break;
    case EventKind::kSmartUpdate:
      // Each change sets only the fields it carries. An unknown id appends a new attribute, unless
      // the list already holds kMaxSmartAttributes, in which case that change is dropped.
      for (const SmartChange& change : e.smart) {
        auto it = std::find_if(disk.smart.begin(), disk.smart.end(),
                               [&](const SmartAttribute& a) { return a.id == change.id; });
        if (it == disk.smart.end()) {
          if (disk.smart.size() >= kMaxSmartAttributes) continue;
          it = disk.smart.insert(disk.smart.end(), SmartAttribute{change.id});
        }
        if (change.flags) it->flags = *change.flags;
        if (change.value) it->value = *change.value;
        if (change.worst) it->worst = *change.worst;
        if (change.raw) it->raw = *change.raw;
        if (change.threshold) it->threshold = *change.threshold;
      }
      break;
    default:
      break;
  }
}

// Fails with ENOENT for unknown or detached drives, counting the failure only for a known drive;
// the access mode is ignored. Handles count up from next_handle_ and are not reused.
DriveOpenResult VirtualDriveIo::Open(unsigned drive_number, DriveAccess /*access*/) {
  // CpuMeter adds the CPU time this thread spends in the call to cpu_ns_ when it leaves scope.
  CpuMeter meter{cpu_ns_};
  std::lock_guard lock(mutex_);
  CatchUp();
  DriveOpenResult result;
  result.device = "virtual drive " + std::to_string(drive_number);
  Drive* d = DriveAt(drive_number);
  if (!d || !d->attached) {
    result.error = ENOENT;
    if (d) ++d->stats.failed_opens;
    return result;
  }
  ++d->stats.opens;
  result.handle = next_handle_++;
  handles_[result.handle] = drive_number;
  return result;
}

// Unknown or already closed handles are ignored; Close does not catch up the scenario.
void VirtualDriveIo::Close(int handle) {
  std::lock_guard lock(mutex_);
  auto it = handles_.find(handle);
  if (it == handles_.end()) return;
  ++drives_[it->second].stats.closes;
  handles_.erase(it);
}

// Returns false for unknown handles, detached drives, unsupported opcodes and short buffers. Only
// reads sleep, for the drive's latency plus any injected latency fault.
bool VirtualDriveIo::Execute(int handle, const ScsiCommand& command, std::span<uint8_t> data) {
  CpuMeter meter{cpu_ns_};
  std::unique_lock lock(mutex_);
  ScenarioTime now = CatchUp();
  auto it = handles_.find(handle);
  if (it == handles_.end()) return false;
  const unsigned number = it->second;
  Drive& drive = drives_[number];
  if (!drive.attached) return false;

  if (command.opcode() == ScsiOpcode::kRead10) {
    uint32_t latency_us = drive.setup.read_latency_us;
    // Asks for a latency fault matching this drive, time and LBA; its extra delay is added to the
    // drive's own.
    if (auto f = faults_.Take(FaultKind::kLatency, number, now, command.lba(), std::nullopt)) {
      latency_us += f->latency_us;
    }
    if (latency_us > 0) {
      // Sleep without the lock: other threads keep using the other drives meanwhile.
      lock.unlock();
      clock_.Sleep(std::chrono::microseconds(latency_us));
      // While the lock was released the scenario may have moved on, another thread may have closed
      // the handle, or the drive may have been detached, so all of these are checked again.
      lock.lock();
      CatchUp();
      if (!drive.attached || !handles_.count(handle)) return false;
    }
    // `drive` refers into the fixed drives_ array, so it stays valid across the unlocked sleep.
    return Read(drive, number, command.lba(), command.sector_count(), data);
  }
  if (command.opcode() == ScsiOpcode::kWrite10) {
    return Write(drive, command.lba(), command.sector_count(), data);
  }
  if (command.opcode() == ScsiOpcode::kInquiry) {
    ++drive.stats.inquiries;
    if (data.size() < kInquiryBytes) return false;
    Inquiry(drive, data);
    return true;
  }
  return false;
}

// The command is counted and its LBA recorded before any check, so failed reads also appear in the
// stats and the history. Fails on a zero count, a buffer shorter than count sectors, or an
// injected read error.
bool VirtualDriveIo::Read(Drive& drive, unsigned number, uint32_t lba, uint8_t count,
                          std::span<uint8_t> data) {
  ++drive.stats.reads;
  std::vector<uint32_t>& history = drive.stats.read_lbas;
  // At 65536 recorded LBAs the oldest 32768 are dropped, leaving 32769 after this push.
  if (history.size() >= kHistoryLimit)
    history.erase(history.begin(), history.begin() + kHistoryLimit / 2);
  history.push_back(lba);
  // Read again here, so after a latency sleep the faults and the controller see the time of the
  // read itself.
  const ScenarioTime now = Now();
  if (count == 0 || data.size() < size_t{count} * kSectorBytes ||
      faults_.Take(FaultKind::kReadError, number, now, lba, std::nullopt)) {
    ++drive.stats.failed_reads;
    return false;
  }
  if (drive.controller) {
    drive.controller->ObserveRead(lba, count, now);
    if (drive.controller->TakeLost()) {
      // Pulled mid-command: this read still went through, nothing after it does.
      if (hotplug_) hotplug_(number, false);
      drive.attached = false;
    }
  }
  // Each sector comes from the controller's reply if there is one, otherwise from what was
  // written, otherwise zeros.
  for (uint32_t i = 0; i < count; ++i) {
    std::span<uint8_t> out = data.subspan(i * kSectorBytes, kSectorBytes);
    const uint32_t sector = lba + i;
    const Sector* reply = nullptr;
    // The reply can replace only a single-sector read of exactly lba::kReply; a multi-sector read
    // that covers that LBA returns the written data or zeros. A null VisibleReply also falls
    // through to the written data.
    if (drive.controller && count == 1 && sector == lba::kReply) {
      reply = drive.controller->VisibleReply(now);
    }
    if (reply) {
      std::copy(reply->begin(), reply->end(), out.begin());
    } else if (auto w = drive.written.find(sector); w != drive.written.end()) {
      std::copy(w->second.begin(), w->second.end(), out.begin());
    } else {
      std::fill(out.begin(), out.end(), 0);
    }
  }
  return true;
}

// Stores whole sectors in the written map and overwrites earlier writes. The command is counted
// even when it is refused; a zero count or a short buffer stores nothing.
bool VirtualDriveIo::Write(Drive& drive, uint32_t lba, uint8_t count,
                           std::span<const uint8_t> data) {
  ++drive.stats.writes;
  if (count == 0 || data.size() < size_t{count} * kSectorBytes) return false;
  for (uint32_t i = 0; i < count; ++i) {
    std::array<uint8_t, 512>& sector = drive.written[lba + i];
    std::copy_n(data.begin() + i * kSectorBytes, kSectorBytes, sector.begin());
  }
  return true;
}

// Zeroes the 36 bytes and then fills them; vendor, product and revision go at offsets 8, 16 and 32
// with widths 8, 16 and 4, which ends exactly at byte 35.
void VirtualDriveIo::Inquiry(const Drive& drive, std::span<uint8_t> data) const {
  std::fill(data.begin(), data.begin() + kInquiryBytes, 0);
  data[0] = 0x00;  // direct-access block device
  data[2] = 0x06;  // SPC-4
  data[3] = 0x02;  // response data format
  // Additional length counts the bytes after byte 4: 36 - 5 = 31.
  data[4] = kInquiryBytes - 5;
  PutPadded(data, 8, drive.setup.vendor, 8);
  PutPadded(data, 16, drive.setup.product, 16);
  PutPadded(data, 32, drive.setup.revision, 4);
}

// Returns a copy without catching up, so the counters reflect the last access.
DriveStats VirtualDriveIo::Stats(unsigned drive) {
  std::lock_guard lock(mutex_);
  Drive* d = DriveAt(drive);
  return d ? d->stats : DriveStats{};
}

// Takes neither the lock nor a catch-up: it reads only whether a controller exists, and only the
// constructor sets that.
bool VirtualDriveIo::IsEnclosure(unsigned drive) const {
  return drive < kVirtualDriveCount && drives_[drive].controller != nullptr;
}

// Catches up first, so the returned copy shows the enclosure as of the clock's present; nullopt
// for drives without a controller.
std::optional<EnclosureState> VirtualDriveIo::Enclosure(unsigned drive) {
  std::lock_guard lock(mutex_);
  CatchUp();
  Drive* d = DriveAt(drive);
  if (!d || !d->controller) return std::nullopt;
  return d->controller->state();
}

// Unlike Enclosure, this call, LastAtaResult and the flash queries below do not catch up; they
// show the controller as of the last access.
std::optional<ControllerLog> VirtualDriveIo::Log(unsigned drive) {
  std::lock_guard lock(mutex_);
  Drive* d = DriveAt(drive);
  if (!d || !d->controller) return std::nullopt;
  return d->controller->log();
}

std::optional<AtaResult> VirtualDriveIo::LastAtaResult(unsigned drive) {
  std::lock_guard lock(mutex_);
  Drive* d = DriveAt(drive);
  if (!d || !d->controller) return std::nullopt;
  return d->controller->ata_result();
}

std::vector<uint8_t> VirtualDriveIo::FlashContents(unsigned drive) {
  std::lock_guard lock(mutex_);
  Drive* d = DriveAt(drive);
  if (!d || !d->controller) return {};
  return d->controller->flash().bytes();
}

uint32_t VirtualDriveIo::NorViolations(unsigned drive) {
  std::lock_guard lock(mutex_);
  Drive* d = DriveAt(drive);
  return d && d->controller ? d->controller->flash().nor_violations() : 0;
}

size_t VirtualDriveIo::OpenHandles() {
  std::lock_guard lock(mutex_);
  return handles_.size();
}

// Sectors never written come back as zeros, and so does every sector of an out-of-range drive.
std::array<uint8_t, 512> VirtualDriveIo::DiskSector(unsigned drive, uint32_t lba) {
  std::lock_guard lock(mutex_);
  std::array<uint8_t, 512> sector{};
  Drive* d = DriveAt(drive);
  if (!d) return sector;
  if (auto w = d->written.find(lba); w != d->written.end()) sector = w->second;
  return sector;
}

// Catches up before running `change` under the lock, so the edit lands on the present state and
// later events apply on top of it. `change` must not call back into this object, because
// std::mutex is not recursive.
void VirtualDriveIo::UpdateEnclosure(unsigned drive,
                                     const std::function<void(EnclosureState&)>& change) {
  std::lock_guard lock(mutex_);
  CatchUp();
  Drive* d = DriveAt(drive);
  if (d && d->controller) change(d->controller->state());
}

// Follows the same rule as a scripted attach or detach: absent drives ignore it and the listener
// hears only a real change. No catch-up happens first.
void VirtualDriveIo::SetAttached(unsigned drive, bool attached) {
  std::lock_guard lock(mutex_);
  Drive* d = DriveAt(drive);
  if (!d || d->setup.kind == DriveKind::kAbsent) return;
  if (d->attached != attached && hotplug_) hotplug_(drive, attached);
  d->attached = attached;
}

// Replaces any earlier listener. An empty function silences announcements, since each caller tests
// hotplug_ before calling it.
void VirtualDriveIo::SetHotplugListener(
    std::function<void(unsigned drive, bool attached)> listener) {
  std::lock_guard lock(mutex_);
  hotplug_ = std::move(listener);
}

void VirtualDriveIo::CatchUpNow() {
  CpuMeter meter{cpu_ns_};
  std::lock_guard lock(mutex_);
  CatchUp();
}

// Scans forward from the next unapplied event for the first attach or detach. One that is due but
// not yet applied gives zero instead of a negative wait: at = 5s with now = 7s yields 0.
std::optional<ScenarioTime> VirtualDriveIo::NextBusEventIn() {
  std::lock_guard lock(mutex_);
  const ScenarioTime now = Now();
  for (size_t i = next_event_; i < events_.size(); ++i) {
    const ScenarioEvent& e = events_[i];
    if (e.kind == EventKind::kAttached || e.kind == EventKind::kDetached) {
      return std::max(ScenarioTime(0), e.at - now);
    }
  }
  return std::nullopt;
}

// Returns an absolute clock time: created_ plus the earliest scenario time strictly after now
// among the next pending event and every fault's start and end.
std::optional<std::chrono::nanoseconds> VirtualDriveIo::NextChange() {
  std::lock_guard lock(mutex_);
  const ScenarioTime now = Now();
  std::optional<ScenarioTime> next;
  auto consider = [&](ScenarioTime t) {
    if (t > now && (!next || t < *next)) next = t;
  };
  // Events are sorted; those not applied yet may lie at or before `now` until the next catch-up.
  for (size_t i = next_event_; i < events_.size(); ++i) {
    if (events_[i].at > now) {
      consider(events_[i].at);
      break;
    }
  }
  // Fault bounds that already lie at or before now are dropped by `consider`.
  for (const Fault& f : faults_.faults()) {
    consider(f.from);
    if (f.until) consider(*f.until);
  }
  if (!next) return std::nullopt;
  // Converts back to the clock's time line: scenario time 3s on an object created at clock time
  // 10s gives 13s.
  return created_ + *next;
}

void VirtualDriveIo::ForgetHistory() {
  std::lock_guard lock(mutex_);
  for (Drive& d : drives_) {
    // Swapping with an empty vector also releases the capacity, which clear() would keep.
    std::vector<uint32_t>().swap(d.stats.read_lbas);
    if (d.controller) d.controller->ForgetCommands();
  }
}

// Only enclosures have a controller to silence; for plain disks and out-of-range numbers this does
// nothing.
void VirtualDriveIo::SetAnswering(unsigned drive, bool answering) {
  std::lock_guard lock(mutex_);
  Drive* d = DriveAt(drive);
  if (d && d->controller) d->controller->set_answering(answering);
}

void VirtualDriveIo::AddFault(const Fault& fault) {
  std::lock_guard lock(mutex_);
  faults_.Add(fault);
}

}  // namespace ririzuv::virtual_enclosure
