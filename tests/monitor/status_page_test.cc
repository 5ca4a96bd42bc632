// The Status page fed directly with EnclosureStatus records: what each disk state and activity
// shows, and which labels a redraw leaves alone.
#include "monitor/status_page.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "enclosure/enclosure_status.h"
#include "support/recording_form_view.h"

namespace ririzuv {
namespace {

// Copies text into a fixed-size identity field, padding it with spaces to the field's length and
// swapping each pair of bytes, as ATA identify strings store them. For example, "SN1" padded to
// "SN1 " is stored as 'N','S',' ','1'.
void PutAtaText(std::span<uint8_t> field, std::string_view text) {
  std::string padded(text);
  padded.resize(field.size(), ' ');
  for (size_t i = 0; i < field.size(); ++i) field[i] = static_cast<uint8_t>(padded[i ^ 1]);
}

// A mirror of two present disks, as a poll leaves it.
EnclosureStatus Healthy() {
  // The record is built through its setters, so the page reads it the same way it reads one filled
  // by a poll.
  EnclosureStatus r;
  r.MarkValid(1);
  r.set_mode_code(mode_code::kMirroring);
  r.set_member_flags(member_flag::kBothPresent);
  r.set_capacity(Disk::kHdd1, 1953525168);  // 931 GB
  r.set_capacity(Disk::kHdd2, 976773168);   // 465 GB
  // The configured capacity feeds Label27, which is drawn without the trailing newline the
  // per-disk capacity labels carry.
  r.set_configured_capacity(976773168);
  PutAtaText(r.mutable_model(Disk::kHdd1), "VD-2000 Virtual Disk");
  PutAtaText(r.mutable_model(Disk::kHdd2), "VD-1000 Virtual Disk");
  PutAtaText(r.mutable_serial(Disk::kHdd1), "SN1");
  PutAtaText(r.mutable_serial(Disk::kHdd2), "SN2");
  r.set_alarm(0xFF);
  r.set_fan_speed(2400);
  r.set_temperature(38);
  return r;
}

class StatusPageTest : public ::testing::Test {
 protected:
  // The fixture's record is pointed at again on every call, so a test that assigns a new record
  // still refreshes from it. The result is false when the page declined to draw.
  bool Refresh(bool force = false) {
    in.record = &record;
    return page.Refresh(force, in);
  }
  const testing::RecordingFormView::Control& Get(std::string_view c) { return view.Get(c); }

  testing::RecordingFormView view;
  StatusPage page{view};
  EnclosureStatus record = Healthy();
  // One listed enclosure with a checked device is the minimum for a draw. The firmware text comes
  // back in Label48.
  StatusPageInput in{.enclosure_count = 1, .any_device_checked = true, .firmware_text = "FW 1.0"};
};

// A draw needs page 0 shown, a non-zero enclosure count and a checked device. A forced refresh is
// still refused without them, and the refusals touch no control at all.
TEST_F(StatusPageTest, DrawsOnlyWhenShownListedAndSelected) {
  view.page = 1;
  EXPECT_FALSE(Refresh(true));
  view.page = 0;
  in.enclosure_count = 0;
  EXPECT_FALSE(Refresh(true));
  in.enclosure_count = 1;
  in.any_device_checked = false;
  EXPECT_FALSE(Refresh(true));
  EXPECT_TRUE(view.controls.empty());
  in.any_device_checked = true;
  EXPECT_TRUE(Refresh());
}

// With both disks present, the per-disk labels are navy and enabled, and the centre reads Normal.
// Neither scan-stop button is visible.
TEST_F(StatusPageTest, HealthyMirror) {
  ASSERT_TRUE(Refresh(true));
  EXPECT_EQ(view.Text("Label48"), "FW 1.0");
  EXPECT_EQ(view.Text("Label17"), "Mirroring(RAID1)");
  EXPECT_EQ(view.Text("Label5"), "2400");
  EXPECT_EQ(view.Text("Label7"), "38");
  EXPECT_EQ(view.Text("Label25"), "931 GB\n");
  EXPECT_EQ(view.Text("Label51"), "VD-2000 Virtual Disk");
  EXPECT_EQ(view.Text("Label26"), "465 GB\n");
  EXPECT_EQ(view.Text("Label52"), "VD-1000 Virtual Disk");
  EXPECT_EQ(Get("Label25").color, kNavy);
  EXPECT_EQ(Get("Label26").color, kNavy);
  EXPECT_TRUE(Get("Label25").enabled);
  EXPECT_EQ(view.Text("Label27"), "465 GB");
  EXPECT_EQ(view.Text("Label18"), "Normal");
  EXPECT_FALSE(view.IsVisible("Button3"));
  EXPECT_FALSE(view.IsVisible("Button4"));
}

TEST_F(StatusPageTest, CentreTextFollowsThePresentDisks) {
  struct Case {
    uint8_t flags;
    const char* centre;
  };
  // Each case pairs a member-flags byte with the centre text it must produce. In this table, a
  // byte whose two nibbles are both 2 reads Normal, one nibble of 2 reads Single HDD Present, and
  // none reads Failure.
  for (const Case& c : {Case{0x22, "Normal"}, Case{0x44, "Failure"},
                        Case{0x42, "Single HDD\nPresent"}, Case{0x24, "Single HDD\nPresent"},
                        Case{0x82, "Single HDD\nPresent"}, Case{0x88, "Failure"}}) {
    record.set_member_flags(c.flags);
    ASSERT_TRUE(Refresh());
    EXPECT_EQ(view.Text("Label18"), c.centre) << std::hex << int{c.flags};
  }
}

// HDD1's nibble is left with no recognised state, so its labels come out empty. HDD2 in the
// too-small state keeps its capacity and model but turns red.
TEST_F(StatusPageTest, DiskLabelsByState) {
  // HDD2 failed (too small), HDD1 with no state at all.
  record.set_member_flags(member_flag::kHdd2TooSmall);
  ASSERT_TRUE(Refresh(true));
  EXPECT_EQ(Get("Label26").color, kRed);
  EXPECT_EQ(view.Text("Label26"), "465 GB\n");
  EXPECT_EQ(view.Text("Label52"), "VD-1000 Virtual Disk");
  EXPECT_EQ(view.Text("Label25"), "");
  EXPECT_EQ(view.Text("Label51"), "");

  // An inserted disk changes nothing on its labels.
  const int writes = Get("Label26").text_writes;
  // The inserted state leaves the earlier drawing in place: Label26 is not rewritten and stays
  // red.
  record.set_member_flags(member_flag::kHdd2Inserted | member_flag::kHdd1Present);
  ASSERT_TRUE(Refresh());
  EXPECT_EQ(Get("Label26").text_writes, writes);
  EXPECT_EQ(Get("Label26").color, kRed);
}

// An absent disk's labels are disabled rather than cleared. They come back enabled and navy once
// the flags show both disks again.
TEST_F(StatusPageTest, AbsentDiskKeepsItsLastIdentityGreyed) {
  ASSERT_TRUE(Refresh(true));
  // HDD2 is pulled; the poll keeps the identity it last reported.
  record.set_member_flags(member_flag::kHdd1Present | member_flag::kHdd2Absent);
  ASSERT_TRUE(Refresh());
  EXPECT_EQ(view.Text("Label26"), "465 GB\n");
  EXPECT_EQ(view.Text("Label52"), "VD-1000 Virtual Disk");
  EXPECT_FALSE(Get("Label26").enabled);
  EXPECT_FALSE(Get("Label52").enabled);
  EXPECT_TRUE(Get("Label25").enabled);
  EXPECT_EQ(view.Text("Label18"), "Single HDD\nPresent");

  // Back again: shown normally.
  record.set_member_flags(member_flag::kBothPresent);
  ASSERT_TRUE(Refresh());
  EXPECT_TRUE(Get("Label26").enabled);
  EXPECT_EQ(Get("Label26").color, kNavy);
}

// With member flags unchanged, an unforced refresh rewrites only firmware, fan, temperature and
// mode, each written twice in total. The disk labels keep the single write from the first draw, so
// the new capacity of 4 is ignored until a forced redraw shows it as "0 MB".
TEST_F(StatusPageTest, UnchangedFlagsLeaveTheDiskLabelsAlone) {
  ASSERT_TRUE(Refresh(true));
  record.set_fan_speed(2500);
  record.set_capacity(Disk::kHdd1, 4);  // would change the text, were it redrawn
  ASSERT_TRUE(Refresh());
  for (const char* label : {"Label25", "Label51", "Label26", "Label52", "Label27"}) {
    EXPECT_EQ(Get(label).text_writes, 1) << label;
  }
  for (const char* label : {"Label48", "Label5", "Label7", "Label17"}) {
    EXPECT_EQ(Get(label).text_writes, 2) << label;
  }
  EXPECT_EQ(view.Text("Label5"), "2500");
  // A forced redraw rebuilds them.
  ASSERT_TRUE(Refresh(true));
  EXPECT_EQ(view.Text("Label25"), "0 MB\n");
}

// Image0_Log is hidden before each case so the refresh is seen to show it. Reset clears what the
// page remembers, so the first 40% is written. A repeated 40% is skipped, while 41% is written.
TEST_F(StatusPageTest, RebuildProgressIsWrittenOnlyWhenItChanges) {
  struct Case {
    uint8_t activity;
    const char* arrows;
  };
  for (const Case& c : {Case{activity_flag::kHdd1Rebuilding, "<<<<"},
                        Case{activity_flag::kHdd2Rebuilding, ">>>>"}}) {
    page.Reset();
    view.SetVisible("Image0_Log", false);
    record.set_activity_flags(c.activity);
    record.set_progress(40);
    ASSERT_TRUE(Refresh());
    EXPECT_EQ(view.Text("Label18"), std::string("40%\n") + c.arrows + "\nRebuilding");
    EXPECT_TRUE(view.IsVisible("Image0_Log"));
    const int writes = Get("Label18").text_writes;
    ASSERT_TRUE(Refresh());
    EXPECT_EQ(Get("Label18").text_writes, writes);
    record.set_progress(41);
    ASSERT_TRUE(Refresh());
    EXPECT_EQ(view.Text("Label18"), std::string("41%\n") + c.arrows + "\nRebuilding");
  }
  // The rebuild ends: health again, and the next rebuild at the same value is written anew.
  record.set_activity_flags(0);
  // Clearing the activity flags returns the centre to the health text. It also drops the
  // remembered progress, which is why 41% is written again below.
  ASSERT_TRUE(Refresh());
  EXPECT_EQ(view.Text("Label18"), "Normal");
  record.set_activity_flags(activity_flag::kHdd2Rebuilding);
  ASSERT_TRUE(Refresh());
  EXPECT_EQ(view.Text("Label18"), "41%\n>>>>\nRebuilding");
}

// With the scan flag set, the page shows rebuild text unless scan_display is on. Reset precedes
// each later refresh so the unchanged 7% is not skipped, as it would be in the test above.
TEST_F(StatusPageTest, ScanTextsNeedTheScanDisplay) {
  record.set_activity_flags(activity_flag::kHdd1Rebuilding | activity_flag::kScanOrTooSmall);
  record.set_progress(7);
  ASSERT_TRUE(Refresh());
  EXPECT_EQ(view.Text("Label18"), "7%\n<<<<\nRebuilding");

  page.Reset();
  in.scan_display = true;
  ASSERT_TRUE(Refresh());
  EXPECT_EQ(view.Text("Label18"), "7%\nHDD1 Scan");
  EXPECT_EQ(view.Text("Button3"), "Stop HDD1 Scan");

  page.Reset();
  record.set_activity_flags(activity_flag::kHdd2Rebuilding | activity_flag::kScanOrTooSmall);
  ASSERT_TRUE(Refresh());
  EXPECT_EQ(view.Text("Label18"), "7%\nHDD2 Scan");
  EXPECT_EQ(view.Text("Button4"), "Stop HDD2 Scan");
}

// In this table, alarm bit 0 turns the fan red and bit 2 turns the temperature red. Panel11
// appears only in the first four cases, and only while fan_panel_switch is on.
TEST_F(StatusPageTest, FanAndTemperatureColoursAndPanel) {
  struct Case {
    uint8_t alarm;
    bool fan_switch;
    Rgb fan, temperature;
    bool panel;
  };
  for (const Case& c : {Case{0xA0, true, kBlue, kBlue, true}, Case{0xA1, true, kRed, kBlue, true},
                        Case{0xA4, true, kBlue, kRed, true}, Case{0xA5, true, kRed, kRed, true},
                        Case{0xAA, true, kBlue, kBlue, false}, Case{0xFF, true, kRed, kRed, false},
                        Case{0xA0, false, kBlue, kBlue, false}}) {
    SCOPED_TRACE(int{c.alarm});
    record.set_alarm(c.alarm);
    in.fan_panel_switch = c.fan_switch;
    ASSERT_TRUE(Refresh());
    EXPECT_EQ(Get("Label5").color, c.fan);
    EXPECT_EQ(Get("Label7").color, c.temperature);
    EXPECT_EQ(view.IsVisible("Panel11"), c.panel);
  }
}

// A code that matches no known mode, 0x20 here, reads "Undefine".
TEST_F(StatusPageTest, ModeNames) {
  for (auto [code, name] : {std::pair<uint8_t, const char*>{mode_code::kJbod, "JBOD"},
                            {mode_code::kBypass, "Bypass"},
                            {0x20, "Undefine"}}) {
    record.set_mode_code(code);
    ASSERT_TRUE(Refresh());
    EXPECT_EQ(view.Text("Label17"), name);
  }
}

// An absent disk shows the disk this enclosure's record last held, greyed; a disk never seen
// (serial of blanks or zeros) empties the labels, which may still hold another enclosure's disk.
TEST_F(StatusPageTest, AbsentDiskShowsOnlyWhatThisRecordKnows) {
  // The zero fill doubles as "leave SN2 alone", so the known and zero cases are told apart by name
  // at the branch below, not by fill.
  struct Case {
    const char* name;
    uint8_t serial_fill;  // 0: keep "SN2"
    bool shown;
  };
  for (const Case& c : {Case{"known serial", 0, true}, Case{"blank serial", ' ', false},
                        Case{"zero serial", 0x00, false}}) {
    // The record is rebuilt each round because the previous case overwrote HDD2's serial.
    record = Healthy();
    // The labels are preloaded with another enclosure's disk, so the case shows they are replaced,
    // never kept.
    view.SetText("Label26", "931 GB\n");  // what another enclosure's page left
    view.SetText("Label52", "Other Disk");
    record.set_member_flags(member_flag::kHdd1Present | member_flag::kHdd2Absent);
    if (std::string_view(c.name) != "known serial") {
      for (uint8_t& b : record.mutable_serial(Disk::kHdd2)) b = c.serial_fill;
    }
    Refresh(true);
    EXPECT_EQ(Get("Label52").text, c.shown ? "VD-1000 Virtual Disk" : "") << c.name;
    EXPECT_EQ(Get("Label26").text, c.shown ? "465 GB\n" : "") << c.name;
    // Whether it shows a name or is empty, the absent disk's model label is disabled in every
    // case.
    EXPECT_FALSE(Get("Label52").enabled) << c.name;
  }
}

}  // namespace
}  // namespace ririzuv
