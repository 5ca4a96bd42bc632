// Enclosure discovery against the virtual enclosure on a manual clock: which drives become
// enclosures, what the first filling of their records holds, and how a run is bounded.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "device/controller_channel.h"
#include "device/flash_access.h"
#include "discovery/enclosure_discovery.h"
#include "enclosure/enclosure_status.h"
#include "enclosure/status_texts.h"
#include "platform/clock.h"
#include "platform/volume_table.h"
#include "support/drive_test_doubles.h"
#include "support/recording_ui.h"
#include "virtual_enclosure/scenario.h"
#include "virtual_enclosure/virtual_drive_io.h"

namespace ririzuv {
namespace {

namespace ve = virtual_enclosure;

using testing::FakeVolumes;
using testing::HookedIo;

// Builds the whole stack on virtual drives and a manual clock. The hooked IO wraps the virtual
// drives, and the channel, flash access and discovery each take the layer below. Discovery writes
// into records and reads volumes and the shutting_down flag.
struct Rig {
  // Members are built in declaration order, not in the order of this list. That works only because
  // clock, ui, volumes, records and the atomics are declared before io, hooked, channel, flash and
  // discovery. Reordering the fields would hand a layer one that is not yet built.
  explicit Rig(const ve::Scenario& scenario)
      : io(scenario, clock),
        hooked(io),
        channel(hooked, clock, ui),
        flash(channel, progress),
        discovery(channel, flash, volumes, records, shutting_down) {}

  // Runs a full detection into tables and returns how many enclosures were recorded. The locked
  // argument is passed on as given.
  int Detect(const std::optional<LockedEnclosure>& locked = std::nullopt) {
    discovery.DetectEnclosures(tables, locked);
    return tables.count;
  }
  // Opcodes the controller of `drive` executed, in order.
  std::vector<uint8_t> Opcodes(unsigned drive) {
    const std::optional<ve::ControllerLog> log = io.Log(drive);
    std::vector<uint8_t> ops;
    for (const auto& c : log->commands) ops.push_back(c.opcode);
    return ops;
  }
  // A view of width bytes from offset at in the drive's identification block, used to compare text
  // fields.
  std::span<const uint8_t> Block(int drive, size_t at, size_t width) const {
    return std::span<const uint8_t>(tables.identification[drive]).subspan(at, width);
  }

  ManualClock clock;
  testing::RecordingUi ui;
  FakeVolumes volumes;
  EnclosureStatusTable records{};
  std::atomic<uint8_t> shutting_down{0};
  std::atomic<uint32_t> progress{0};
  ve::VirtualDriveIo io;
  HookedIo hooked;
  ControllerChannel channel;
  FlashAccess flash;
  EnclosureDiscovery discovery;
  DetectionTables tables;
};

// Drive 0 a plain disk, drive 1 an enclosure built by `change`.
ve::Scenario OneEnclosure(const std::function<void(ve::DriveSetup&)>& change = {}) {
  ve::Scenario s;
  s.drives[0] = ve::PlainDiskSetup();
  s.drives[1] = ve::EnclosureDriveSetup();
  ve::EnclosureState& e = s.drives[1].enclosure.state;
  e.product_name = "Virtual Dual Bay RAID";
  e.ports[0] = ve::PresentDisk("VD-2000 Port Zero", "SN-PORT-0", 1953525168);
  e.ports[1] = ve::PresentDisk("VD-3000 Port One", "SN-PORT-1", 2930277168);
  // This is computed before change runs, so a case that sets configured_capacity replaces it.
  e.configured_capacity = ve::ArrayCapacity(e);
  if (change) change(s.drives[1]);
  return s;
}

std::string Serial(const EnclosureStatus& r, Disk d) {
  return DiskText(r.serial(d), DiskTextKind::kModel);
}

// The caption multiplies unit hours by the value. A product divisible by 24 is shown in days, any
// other in hours, and a count of 1 is singular: 1 x 48 gives 2 days, 12 x 3 gives 36 hours.
TEST(PeriodCaptionTest, WholeDaysAreShownAsDays) {
  struct Case {
    uint32_t unit, value;
    const char* caption;
  };
  for (const Case& c : {Case{24, 1, "1 day"}, Case{24, 7, "7 days"}, Case{1, 30, "30 hours"},
                        Case{1, 48, "2 days"}, Case{1, 1, "1 hour"}, Case{12, 3, "36 hours"}}) {
    EXPECT_EQ(PeriodCaption(c.unit, c.value), c.caption) << c.unit << " x " << c.value;
  }
}

TEST(DiscoveryTest, NoEnclosureRunsBothProbePasses) {
  Rig rig(OneEnclosure([](ve::DriveSetup& d) { d.enclosure.state.not_enclosure = true; }));
  EXPECT_EQ(rig.Detect(), 0);
  EXPECT_TRUE(rig.tables.found_list.empty());
  // Each pass asks both identification queries; neither records anything.
  EXPECT_EQ(rig.Opcodes(1), (std::vector<uint8_t>{0x10, 0x11, 0x10, 0x11}));
  // The record of drive 1 never got its validity marker, so no first filling took place.
  EXPECT_FALSE(rig.records[1].IsValidFor(1));
}

TEST(DiscoveryTest, ProductCodeBytesDecideWhetherAnAnswerIsAnEnclosure) {
  // Identification bytes 50 and 51 arrive as revision bytes 4 and 5 (answer bytes 92 and 93).
  struct Case {
    uint8_t byte50, byte51;
    bool enclosure;
  };
  for (const Case& c : {Case{0x50, 0x00, false}, Case{0x05, 0x00, false}, Case{0x50, 0x01, true},
                        Case{0x06, 0x00, true}, Case{0x00, 0x00, true}}) {
    Rig rig(OneEnclosure([&](ve::DriveSetup& d) {
      d.enclosure.state.firmware_revision[4] = c.byte50;
      d.enclosure.state.firmware_revision[5] = c.byte51;
    }));
    SCOPED_TRACE(std::to_string(c.byte50) + "/" + std::to_string(c.byte51));
    // Detect counts the drive only for the accepted pairs. The tables receive its identification
    // either way.
    EXPECT_EQ(rig.Detect(), c.enclosure ? 1 : 0);
    // The revision is moved to where the product keeps it either way.
    EXPECT_EQ(rig.tables.identification[1][50], c.byte50);
    EXPECT_EQ(rig.tables.identification[1][51], c.byte51);
  }
}

TEST(DiscoveryTest, BothIdentificationQueriesMustSucceed) {
  struct Case {
    const char* name;
    ve::FaultKind kind;
    uint8_t command;
    std::vector<uint8_t> first_pass;
  };
  const std::vector<Case> cases = {
      {"0x11 withheld", ve::FaultKind::kWithholdReply, 0x11, {0x10, 0x11}},
      {"0x11 error status", ve::FaultKind::kWrongStatus, 0x11, {0x10, 0x11}},
      {"0x10 withheld", ve::FaultKind::kWithholdReply, 0x10, {0x10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ve::Scenario s = OneEnclosure();
    s.faults.push_back(ve::Fault{.kind = c.kind, .drive = 1, .command = c.command});
    Rig rig(s);
    EXPECT_EQ(rig.Detect(), 0);
    // Discovery needs both answers. A failed 0x10 ends the pass before 0x11 is sent, and a
    // withheld reply acts like a wrong status. Both passes repeat the same sequence, so the log
    // holds the first pass twice.
    std::vector<uint8_t> both = c.first_pass;
    both.insert(both.end(), c.first_pass.begin(), c.first_pass.end());
    EXPECT_EQ(rig.Opcodes(1), both);
  }
}

TEST(DiscoveryTest, PortOrderPicksTheMemberRecordOfEachDisk) {
  for (bool swapped : {false, true}) {
    SCOPED_TRACE(swapped ? "swapped" : "normal");
    Rig rig(OneEnclosure([&](ve::DriveSetup& d) { d.enclosure.state.ports_swapped = swapped; }));
    ASSERT_EQ(rig.Detect(), 1);
    // The slot keeps the swap flag, and the record follows it. When swapped, Hdd1 takes port 1's
    // serial, capacity and model together.
    EXPECT_EQ(rig.tables.slots[0].ports_swapped, swapped);
    const EnclosureStatus& r = rig.records[1];
    // Port 0's record sits at answer offset 84, port 1's at 160.
    EXPECT_EQ(Serial(r, Disk::kHdd1), swapped ? "SN-PORT-1" : "SN-PORT-0");
    EXPECT_EQ(Serial(r, Disk::kHdd2), swapped ? "SN-PORT-0" : "SN-PORT-1");
    EXPECT_EQ(r.capacity(Disk::kHdd1), swapped ? 2930277168u : 1953525168u);
    EXPECT_EQ(DiskText(r.model(Disk::kHdd1), DiskTextKind::kModel),
              swapped ? "VD-3000 Port One" : "VD-2000 Port Zero");
  }
}

TEST(DiscoveryTest, ArrayModeByteMapsToModeCode) {
  struct Case {
    uint8_t raw, code;
  };
  for (const Case& c : {Case{0, mode_code::kJbod}, Case{1, mode_code::kStriping},
                        Case{2, mode_code::kMirroring}, Case{3, mode_code::kBypass}}) {
    SCOPED_TRACE(static_cast<int>(c.raw));
    Rig rig(OneEnclosure([&](ve::DriveSetup& d) { d.enclosure.state.array_mode = c.raw; }));
    ASSERT_EQ(rig.Detect(), 1);
    EXPECT_EQ(rig.records[1].mode_code(), c.code);
    EXPECT_TRUE(rig.records[1].IsValidFor(1));
    // Only a mirror is asked for its array answer.
    const auto ops = rig.Opcodes(1);
    EXPECT_EQ(std::count(ops.begin(), ops.end(), 0x15), c.raw == 2 ? 1 : 0);
  }
}

TEST(DiscoveryTest, FirstFillingSettlesTheConfiguredCapacity) {
  struct Case {
    const char* name;
    uint8_t mode;
    const char* product_name;
    uint64_t identified_capacity;  // what the identification answer names
    uint64_t expected;
  };
  // Disks of 1953525168 and 2930277168 sectors.
  const std::vector<Case> cases = {
      // A mirror's capacity is the array answer's total (the enclosure reports the same figure).
      {"mirror", ve::array_mode::kMirroring, "", 123456789, 123456789},
      {"jbod, product name", ve::array_mode::kJbod, "Named Box", 777777777, 777777777},
      // A JBOD spans both disks.
      {"jbod, no product name", ve::array_mode::kJbod, "", 999, 1953525168ull + 2930277168ull},
      {"striping, no product name", ve::array_mode::kStriping, "", 999, 2 * 1953525168ull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(OneEnclosure([&](ve::DriveSetup& d) {
      d.enclosure.state.array_mode = c.mode;
      d.enclosure.state.product_name = c.product_name;
      d.enclosure.state.configured_capacity = c.identified_capacity;
    }));
    ASSERT_EQ(rig.Detect(), 1);
    // The capacity comes from one of three places. A mirror takes the array answer's total. A JBOD
    // with a product name takes the identified figure. With no product name, a JBOD takes the sum
    // of both disks and striping takes twice 1953525168. Progress starts at 0 in all four cases.
    EXPECT_EQ(rig.records[1].configured_capacity(), c.expected);
    EXPECT_EQ(rig.records[1].progress(), 0);
  }
}

TEST(DiscoveryTest, RebuildRunningAtDetectionFillsProgress) {
  Rig rig(OneEnclosure([](ve::DriveSetup& d) {
    d.enclosure.state.rebuild = {.active = true, .port = 1, .progress = 40, .rate = 0};
  }));
  ASSERT_EQ(rig.Detect(), 1);
  EXPECT_TRUE(rig.tables.slots[0].rebuild_at_detection);
  // The rebuild runs on port 1 with the ports in normal order. So the running activity is Hdd2
  // rebuilding, progress is copied as 40, and both members count as present.
  const EnclosureStatus& r = rig.records[1];
  EXPECT_EQ(r.activity_flags() & activity_flag::kRunningMask, activity_flag::kHdd2Rebuilding);
  EXPECT_EQ(r.progress(), 40);
  EXPECT_EQ(r.member_flags(), member_flag::kBothPresent);
}

TEST(DiscoveryTest, RecordsFlashTypeBridgeKindAndControllerModel) {
  Rig rig(OneEnclosure([](ve::DriveSetup& d) {
    d.enclosure.flash_type = 0x5A;
    d.enclosure.state.bridge_kind = 1;
  }));
  ASSERT_EQ(rig.Detect(), 1);
  const EnclosureSlot& slot = rig.tables.slots[0];
  // Drive 1 gets 0x41. In the four-enclosure run, drives 1 to 4 give 0x41 to 0x44, and the same
  // words fill found_list.
  EXPECT_EQ(slot.drive_word, 0x41u);
  EXPECT_EQ(slot.flash_type, 0x5A);
  EXPECT_EQ(slot.bridge_kind, 1);
  EXPECT_TRUE(slot.model_from_controller);
  EXPECT_FALSE(slot.hybrid);
  EXPECT_EQ(rig.tables.found_list, (std::vector<uint32_t>{0x41}));
  // The product name (bytes 160-199) becomes the enclosure model (bytes 54-93).
  EXPECT_TRUE(std::ranges::equal(rig.Block(1, 54, 40), rig.Block(1, 160, 40)));
  EXPECT_EQ(DiskText(rig.Block(1, 54, 40), DiskTextKind::kModel), "Virtual Dual Bay RAID");
  // No INQUIRY is sent when the controller supplied a product name.
  EXPECT_EQ(rig.io.Stats(1).inquiries, 0u);
  // Two 128-byte flash reads for the 256-byte header.
  const auto ops = rig.Opcodes(1);
  EXPECT_EQ(std::count(ops.begin(), ops.end(), 0x20), 2);
}

TEST(DiscoveryTest, ModelFallsBackToInquiryIdentity) {
  Rig rig(OneEnclosure([](ve::DriveSetup& d) {
    d.enclosure.state.product_name = "";
    d.vendor = "VIRTENCL";
    d.product = "Dual Bay Box";
  }));
  ASSERT_EQ(rig.Detect(), 1);
  // An empty product name leaves the model to a single INQUIRY: the 8 vendor characters, then 8
  // product characters, which cuts 'Dual Bay Box' to 'Dual Bay'.
  EXPECT_FALSE(rig.tables.slots[0].model_from_controller);
  EXPECT_EQ(rig.io.Stats(1).inquiries, 1u);
  // Vendor and the first 8 product characters, in ATA order, then spaces to byte 93.
  EXPECT_EQ(DiskText(rig.Block(1, 54, 16), DiskTextKind::kSerial), "VIRTENCLDual Bay");
  const auto rest = rig.Block(1, 70, 24);
  EXPECT_TRUE(std::ranges::all_of(rest, [](uint8_t b) { return b == ' '; }));
}

TEST(DiscoveryTest, HybridEnclosureSuppliesFanTemperatureAndPeriods) {
  Rig rig(OneEnclosure([](ve::DriveSetup& d) {
    ve::HybridState& h = d.enclosure.state.hybrid;
    h.hybrid = true;
    h.temperature = 41;
    h.fan_rpm = 2650;
    h.unit_hours = 1;
    h.period_values = {30, 48, 1};
  }));
  EXPECT_EQ(rig.discovery.periods(), SchedulePeriods{});  // 24 h x 1, 7, 30 until told otherwise
  ASSERT_EQ(rig.Detect(), 1);
  EXPECT_TRUE(rig.tables.slots[0].hybrid);
  const EnclosureStatus& r = rig.records[1];
  // A hybrid enclosure reports alarm 0xA0 along with its fan speed and temperature. The periods
  // are taken from its unit hours and values.
  EXPECT_EQ(r.alarm(), 0xA0);
  EXPECT_EQ(r.fan_speed(), 2650);
  EXPECT_EQ(r.temperature(), 41);
  const SchedulePeriods& p = rig.discovery.periods();
  EXPECT_EQ(p.unit_hours, 1);
  EXPECT_EQ(PeriodCaption(p.unit_hours, p.values[0]), "30 hours");
  EXPECT_EQ(PeriodCaption(p.unit_hours, p.values[1]), "2 days");
  EXPECT_EQ(PeriodCaption(p.unit_hours, p.values[2]), "1 hour");
}

TEST(DiscoveryTest, PlainEnclosureReportsNoFan) {
  Rig rig(OneEnclosure());
  ASSERT_EQ(rig.Detect(), 1);
  // Without the hybrid state, the alarm reads 0xFF, the backup schedule stays zero and the default
  // periods remain.
  EXPECT_EQ(rig.records[1].alarm(), 0xFF);
  EXPECT_TRUE(std::ranges::all_of(rig.records[1].backup_schedule(), [](uint8_t b) { return !b; }));
  EXPECT_EQ(rig.discovery.periods(), SchedulePeriods{});
}

TEST(DiscoveryTest, MoreThanTwentyVolumesGiveOneMessage) {
  Rig rig(OneEnclosure());
  // Each volume gets a distinct disk, offset and length, so a field copied from the wrong volume
  // would show.
  for (int n = 0; n < 26; ++n) {
    rig.volumes.volumes.push_back(Volume{.name = "sdv" + std::to_string(n + 1),
                                         .disk_number = static_cast<unsigned>(n % 3),
                                         .start_offset = 1048576u * (n + 1),
                                         .length = 4096u * (n + 1)});
  }
  EXPECT_EQ(rig.discovery.ListDriveLetters(), 24);  // C to Z at most
  rig.volumes.volumes.resize(22);
  EXPECT_EQ(rig.discovery.ListDriveLetters(), 22);
  // Scanning 22 listed volumes keeps only the first 20 and shows the error message once, not once
  // for each extra volume. The entry at index 19 is sdv20, with its disk, offset and length copied
  // and the fixed drive type.
  rig.discovery.ScanDriveLetters();

  const auto& letters = rig.discovery.drive_letters();
  ASSERT_EQ(letters.size(), 20u);
  EXPECT_EQ(letters[19], (DriveLetterRecord{.letter = "sdv20",
                                            .drive_type = kDriveTypeFixed,
                                            .disk_number = 19 % 3,
                                            .starting_offset = 1048576u * 20,
                                            .extent_length = 4096u * 20}));
  ASSERT_EQ(rig.ui.messages.size(), 1u);
  EXPECT_EQ(rig.ui.messages[0].text, "Drive Count Must less than 20.");
  EXPECT_EQ(rig.ui.messages[0].caption, "");
  EXPECT_EQ(rig.ui.messages[0].icon, MessageIcon::kError);
}

TEST(DiscoveryTest, VolumeGoneSinceListingIsMarkedUnreadable) {
  Rig rig(OneEnclosure());
  rig.volumes.volumes = {Volume{.name = "sdb1", .disk_number = 1}, Volume{.name = "sdb2"}};
  ASSERT_EQ(rig.discovery.ListDriveLetters(), 2);
  // One listed volume is removed before the scan. The scan keeps both entries and marks the
  // vanished one with drive_type 0xFF instead of dropping it, with no message.
  rig.volumes.volumes.pop_back();
  rig.discovery.ScanDriveLetters();
  ASSERT_EQ(rig.discovery.drive_letters().size(), 2u);
  EXPECT_EQ(rig.discovery.drive_letters()[0].disk_number, 1);
  EXPECT_EQ(rig.discovery.drive_letters()[1].drive_type, 0xFF);
  EXPECT_TRUE(rig.ui.messages.empty());
}

TEST(DiscoveryTest, LockedEnclosureKeepsItsPlaceWithoutBeingProbed) {
  Rig rig(ve::DefaultScenario());  // enclosures on drives 1 and 2
  ASSERT_EQ(rig.Detect(), 2);
  // Drive 1's slot and identification are kept as found, to be handed back as the locked
  // enclosure.
  const LockedEnclosure locked{rig.tables.slots[0], rig.tables.identification[1]};
  const uint32_t reads_before = rig.io.Stats(1).reads;
  const uint32_t opens_before = rig.io.Stats(1).opens;

  DetectionTables again;
  // The locked slot and identification are copied in with no read or open of drive 1. They still
  // count, so the run returns 2 and found_list keeps both drives in order.
  EXPECT_EQ(rig.discovery.ProbeEnclosures(again, locked), 2);
  EXPECT_EQ(rig.io.Stats(1).reads, reads_before);
  EXPECT_EQ(rig.io.Stats(1).opens, opens_before);
  EXPECT_EQ(again.slots[0], locked.slot);
  EXPECT_EQ(again.identification[1], locked.identification);
  EXPECT_EQ(again.slots[1].drive(), 2);
  EXPECT_EQ(again.found_list, (std::vector<uint32_t>{0x41, 0x42}));
}

TEST(DiscoveryTest, OnlyFourEnclosuresAreRecorded) {
  ve::Scenario s;
  for (unsigned k = 1; k <= 5; ++k) {
    s.drives[k] = ve::EnclosureDriveSetup();
    s.drives[k].enclosure.state.ports[0] = ve::PresentDisk("VD", "SN" + std::to_string(k), 1000);
  }
  Rig rig(s);
  // There are five enclosures on drives 1 to 5, but kMaxSlots caps the slots at four, filled in
  // drive order.
  ASSERT_EQ(rig.Detect(), kMaxSlots);
  EXPECT_EQ(rig.tables.found_list, (std::vector<uint32_t>{0x41, 0x42, 0x43, 0x44}));
  EXPECT_EQ(rig.tables.slots[3].drive(), 4);
  // The fifth is left out entirely: no slot, no first filling of its record.
  EXPECT_FALSE(rig.records[5].IsValidFor(5));
  EXPECT_TRUE(rig.records[4].IsValidFor(4));
}

TEST(DiscoveryTest, RunVisitsOnlyAsManyDrivesAsOpenedAtStartUp) {
  Rig rig(ve::DefaultScenario());  // drive 0 a disk, enclosures on 1 and 2
  // Only drives 0 and 1 are visited, so drive 2's enclosure is never opened and only drive 1 is
  // found.
  rig.discovery.set_physical_drive_count(2);
  EXPECT_EQ(rig.Detect(), 1);
  EXPECT_EQ(rig.io.Stats(2).opens, 0u);
}

TEST(DiscoveryTest, ShuttingDownEndsTheRunBetweenDrives) {
  Rig rig(ve::DefaultScenario());
  // The window closes while drive 1 is being probed: drive 1 is finished, drive 2 never opened.
  rig.hooked.on_open = [&](unsigned drive) {
    if (drive == 1) rig.shutting_down = 1;
  };
  EXPECT_EQ(rig.Detect(), 1);
  EXPECT_EQ(rig.tables.slots[0].drive(), 1);
  EXPECT_TRUE(rig.records[1].IsValidFor(1));
  EXPECT_EQ(rig.io.Stats(2).opens, 0u);

  // Already closing: nothing is opened at all, and the second pass returns at once too.
  Rig closed(ve::DefaultScenario());
  closed.shutting_down = 1;
  EXPECT_EQ(closed.Detect(), 0);
  for (unsigned k = 0; k < 3; ++k) EXPECT_EQ(closed.io.Stats(k).opens, 0u);
}

}  // namespace
}  // namespace ririzuv
