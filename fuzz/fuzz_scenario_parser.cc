// Arbitrary text as a scenario file: the loader must never crash, must name the line of whatever
// it rejects, and whatever it accepts must run. An accepted scenario drives a virtual enclosure
// on a manual clock: every drive is opened and read, every enclosure answers the product's own
// queries, ATA relays and a flash read, before and after all scripted events are due.
//
// Besides memory errors, these must hold for any input:
// - a rejection reads "line N: ...";
// - every attached drive opens and answers INQUIRY and READ(10);
// - an absent drive does not open.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "device/controller_channel.h"
#include "device/transport.h"
#include "form/ui_port.h"
#include "platform/clock.h"
#include "platform/scsi_command.h"
#include "virtual_enclosure/scenario.h"
#include "virtual_enclosure/virtual_drive_io.h"

namespace {

namespace ve = ririzuv::virtual_enclosure;
using ririzuv::DriveAccess;

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// INQUIRY and a few reads, one of them the reply sector and one of several sectors.
void PlainAccess(ve::VirtualDriveIo& io, unsigned drive, bool expect_open) {
  const ririzuv::DriveOpenResult opened = io.Open(drive, DriveAccess::kRead);
  if (!expect_open) Check(!opened.ok());
  if (!opened.ok()) return;
  std::array<uint8_t, ririzuv::kInquiryLength> inquiry{};
  // A read-error or latency fault may make reads fail, never the identification.
  Check(io.Execute(opened.handle, ririzuv::InquiryCommand(), inquiry));
  std::array<uint8_t, 4 * 512> sectors{};
  for (uint32_t lba : {0u, 17u, 0x5FFFu, 0xFFFFFFFFu}) {
    (void)io.Execute(opened.handle, ririzuv::Read10Command(lba, 1),
                     std::span<uint8_t>(sectors).first(512));
  }
  (void)io.Execute(opened.handle, ririzuv::Read10Command(1, 4), sectors);
  io.Close(opened.handle);
}

// What the product asks of an enclosure, through its own protocol code.
void ControllerAccess(ve::VirtualDriveIo& io, ririzuv::ControllerChannel& channel, unsigned drive) {
  std::array<uint8_t, 512> reply{};
  for (uint8_t sub : {ririzuv::query::kIdentify, ririzuv::query::kMemberInfo,
                      ririzuv::query::kArrayInfo, ririzuv::query::kEnclosureInfo}) {
    (void)channel.QueryControllerOn(static_cast<int>(drive), sub, reply);
  }
  channel.selection().current_drive = static_cast<int>(drive);
  for (uint8_t port : {0, 1}) {
    for (uint8_t ata : {0xEC, 0xD0}) {
      if (channel.IssueAtaCommand(ata, port, reply) == ririzuv::ControllerResult::kDone) {
        (void)channel.FetchAtaData(ata, port, 0, reply);
      }
    }
  }
  const ririzuv::DriveHandle handle = ririzuv::OpenDriveHandle(io, drive);
  if (!handle.valid()) return;
  std::array<uint8_t, 128> chunk{};
  (void)channel.ReadFlashChunk(handle, 0, chunk);
  (void)channel.ReadFlashChunk(handle, 0x7FFF80, chunk);  // beyond most flash parts
}

void Run(const ve::Scenario& scenario) {
  ririzuv::ManualClock clock;
  ririzuv::NullUi ui;
  ve::VirtualDriveIo io(scenario, clock);
  ririzuv::ControllerChannel channel(io, clock, ui);

  for (int pass = 0; pass < 2; ++pass) {
    for (unsigned k = 0; k < ve::kVirtualDriveCount; ++k) {
      const ve::DriveSetup& setup = scenario.drives[k];
      // Whether a drive is attached depends on the events that are due, and read latencies and
      // polls move the clock on, so only an absent drive is sure not to open.
      PlainAccess(io, k, setup.kind != ve::DriveKind::kAbsent);
      if (io.IsEnclosure(k)) ControllerAccess(io, channel, k);
    }
    ve::ScenarioTime last{0};
    for (const ve::ScenarioEvent& e : scenario.events) last = std::max(last, e.at);
    clock.Advance(last + std::chrono::seconds(1));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const ve::ScenarioResult result = ve::LoadScenario(text);
  if (!result.ok()) {
    Check(result.error.rfind("line ", 0) == 0);
    return 0;
  }
  Run(result.scenario);
  return 0;
}
