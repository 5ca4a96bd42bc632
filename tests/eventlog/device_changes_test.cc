#include "eventlog/device_changes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ririzuv::eventlog {
namespace {

// One enclosure per letter; the letter is its identity. Drive numbers differ between the lists
// so the walk has to compare images, not drive numbers.
DetectionTables List(const std::string& letters, int first_drive) {
  DetectionTables t;
  t.count = static_cast<int>(letters.size());
  for (size_t i = 0; i < letters.size(); ++i) {
    const int drive = first_drive + static_cast<int>(i);
    t.slots[i].drive_word = static_cast<uint32_t>(drive) | kDriveWordIdentified;
    t.identification[drive].fill(static_cast<uint8_t>(letters[i]));
  }
  return t;
}

struct WalkCase {
  std::string old_list;
  std::string new_list;
  std::vector<std::string> lines;
  std::vector<int> removed;  // old positions whose RAID system fail event was raised
};

class DeviceChangeWalkTest : public ::testing::TestWithParam<WalkCase> {};

TEST_P(DeviceChangeWalkTest, WordsFoundAndRemovedPositions) {
  const WalkCase& c = GetParam();
  DeviceChanges changes;
  std::vector<int> removed;
  int pumps = 0;
  DetectDeviceChanges(List(c.old_list, 1), List(c.new_list, 5), changes,
                      {[&](int i) { removed.push_back(i); }, [&] { ++pumps; }});
  EXPECT_EQ(changes.DeviceChangeLines, c.lines);
  EXPECT_EQ(removed, c.removed);
  EXPECT_EQ(changes.DeviceChangeFlag, c.lines.empty() ? 0 : 1);
  if (!c.lines.empty()) {
    EXPECT_GT(pumps, 0);
  }
}

const char kChanged[] = "    Device had changed.";

INSTANTIATE_TEST_SUITE_P(
    ListPairs, DeviceChangeWalkTest,
    ::testing::Values(
        WalkCase{"AB", "B", {"D1 Device was removed.", kChanged}, {0}},
        WalkCase{"A", "BA", {"D1 New Device was found.", kChanged}, {}},
        // Same count: an exchange goes unreported.
        WalkCase{"A", "B", {}, {}}, WalkCase{"AB", "BA", {}, {}},
        WalkCase{"", "AB", {"D1 New Device was found.", "D2 New Device was found.", kChanged}, {}},
        WalkCase{"AB", "", {"D1 Device was removed.", "D2 Device was removed.", kChanged}, {0, 1}},
        WalkCase{"A", "AB", {"D2 New Device was found.", kChanged}, {}},
        WalkCase{"ABC", "AC", {"D2 Device was removed.", kChanged}, {1}},
        // Nothing old is found again: every old one is removed, then the new one is found.
        WalkCase{"AB",
                 "C",
                 {"D1 Device was removed.", "D2 Device was removed.", "D1 New Device was found.",
                  kChanged},
                 {0, 1}},
        // B is found after a new one: the new one is reported at its new position.
        WalkCase{"AB", "ACB", {"D2 New Device was found.", kChanged}, {}}));

TEST(DeviceChangesTest, LinesOfTwoDetectionsAccumulateUntilTheLogTakesThem) {
  DeviceChanges changes;
  DetectDeviceChanges(List("AB", 1), List("A", 1), changes);
  DetectDeviceChanges(List("A", 1), List("AC", 1), changes);
  EXPECT_EQ(changes.DeviceChangeLines,
            (std::vector<std::string>{"D2 Device was removed.", kChanged,
                                      "D2 New Device was found.", kChanged}));
}

}  // namespace
}  // namespace ririzuv::eventlog
