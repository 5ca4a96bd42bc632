/*
 * Checks RateSmart through SmartBlocks, which builds data and threshold blocks from attributes
 * given as id, value, worst, raw and threshold. Per-attribute statuses are covered by parametrised
 * cases, one attribute each. Other tests cover the verdict computed from those statuses, labels
 * and raw hex by position, entries hidden behind a gap, the 4K line derived from word106, and the
 * attribute name table.
 */
#include "smart/smart_rating.h"

#include <gtest/gtest.h>

#include "smart/smart_attribute_names.h"
#include "smart_blocks.h"

namespace ririzuv {
namespace {

using testing::Attribute;
using testing::SmartBlocks;

struct StatusCase {
  Attribute attribute;
  uint8_t status;
  const char* status_text;
  const char* reason;
};

class AttributeStatus : public ::testing::TestWithParam<StatusCase> {};

// Each case rates a block with one attribute, so the first report row must carry the expected
// status number, text and reason.
TEST_P(AttributeStatus, FollowsTheRuleOfItsId) {
  const StatusCase& c = GetParam();
  const SmartReport r = SmartBlocks{c.attribute}.Rate();
  ASSERT_EQ(r.attributes.size(), 1u);
  EXPECT_EQ(r.attributes[0].status, c.status);
  EXPECT_EQ(r.attributes[0].status_text, c.status_text);
  EXPECT_EQ(r.attributes[0].reason, c.reason);
}

// Status 16 is an error and 1, 2 or 4 are alerts of different weights. For id 5, falling below the
// threshold outranks a nonzero raw count: worst 35 with raw 3 still gives 16. Id 11 is judged on
// its raw count alone even with worst 0 against threshold 255.
INSTANTIATE_TEST_SUITE_P(
    Rules, AttributeStatus,
    ::testing::Values(
        // Reallocated sectors: below threshold is an error, any count an alert; equal is fine.
        StatusCase{{5, 100, 35, 0, 36}, 16, "Error", "worst 35 below threshold 36"},
        StatusCase{{5, 100, 36, 0, 36}, 0, "Good", ""},
        StatusCase{{5, 100, 36, 3, 36}, 1, "Alert", "raw count 3 is not zero"},
        StatusCase{{5, 100, 35, 3, 36}, 16, "Error", "worst 35 below threshold 36"},
        // Seek errors and seek time: threshold only, raw counts are vendor noise.
        StatusCase{{7, 60, 29, 0x12345678, 30}, 16, "Error", "worst 29 below threshold 30"},
        StatusCase{{7, 60, 60, 0x12345678, 30}, 0, "Good", ""},
        StatusCase{{8, 100, 19, 0, 20}, 16, "Error", "worst 19 below threshold 20"},
        StatusCase{{10, 100, 100, 1, 97}, 4, "Alert", "raw count 1 is not zero"},
        StatusCase{{10, 100, 96, 1, 97}, 16, "Error", "worst 96 below threshold 97"},
        StatusCase{{11, 100, 0, 2, 255}, 4, "Alert", "raw count 2 is not zero"},
        // Airflow temperature below its threshold warns, never fails the disk.
        StatusCase{{190, 40, 30, 60, 45}, 4, "Alert", "worst 30 below threshold 45"},
        StatusCase{{196, 100, 100, 1, 0}, 1, "Alert", "raw count 1 is not zero"},
        StatusCase{{197, 100, 100, 8, 0}, 2, "Alert", "raw count 8 is not zero"},
        StatusCase{{198, 100, 100, 1, 0}, 1, "Alert", "raw count 1 is not zero"},
        StatusCase{{199, 200, 200, 0x10000, 0}, 1, "Alert", "raw count 65536 is not zero"},
        // Unrated ids stay Good whatever their numbers; the comparison is unsigned.
        StatusCase{{9, 1, 1, 99999, 255}, 0, "Good", ""},
        StatusCase{{0xAA, 0, 0, 1, 200}, 0, "Good", ""},
        StatusCase{{5, 255, 200, 0, 0x80}, 0, "Good", ""}));

// The cases show how the statuses combine. One 1 stays Good, while two 1s or a single 2 or 4 make
// Warning. An error attribute alongside a 1 and a 2 gives health 16.
TEST(SmartRating, VerdictSumsTheStatusesInTwoSteps) {
  struct Case {
    std::initializer_list<Attribute> attributes;
    uint8_t health;
    SmartVerdict verdict;
    const char* text;
  };
  const Attribute kOne{196, 100, 100, 1, 0};
  const Attribute kTwo{197, 100, 100, 1, 0};
  const Attribute kFour{11, 100, 100, 1, 0};
  const Attribute kError{5, 100, 10, 0, 36};
  const Case cases[] = {
      {{}, 0, SmartVerdict::kGood, " Good "},
      {{kOne}, 1, SmartVerdict::kGood, " Good "},
      {{kOne, {198, 100, 100, 1, 0}}, 2, SmartVerdict::kWarning, " Warning "},
      {{kTwo}, 2, SmartVerdict::kWarning, " Warning "},
      {{kFour}, 4, SmartVerdict::kWarning, " Warning "},
      // A 4 raises the maximum but is not added: one more small alert still adds up.
      {{kFour, kOne}, 5, SmartVerdict::kWarning, " Warning "},
      {{kError, kOne, kTwo}, 16, SmartVerdict::kError, " Error "},
  };
  for (const Case& c : cases) {
    SmartBlocks b(c.attributes);
    const SmartReport r = b.Rate();
    EXPECT_EQ(r.health_code, c.health);
    EXPECT_EQ(r.verdict, c.verdict);
    EXPECT_EQ(r.verdict_text, c.text);
  }
  // Many small alerts together reach the error bit.
  SmartBlocks eight;
  for (int i = 0; i < 8; ++i) eight.Add({197, 100, 100, 1, 0});
  EXPECT_EQ(eight.Rate().verdict, SmartVerdict::kError);
  SmartBlocks fifteen;
  for (int i = 0; i < 15; ++i) fifteen.Add({196, 100, 100, 1, 0});
  EXPECT_EQ(fifteen.Rate().verdict, SmartVerdict::kWarning);
  fifteen.Add({199, 100, 100, 1, 0});
  EXPECT_EQ(fifteen.Rate().verdict, SmartVerdict::kError);
}

TEST(SmartRating, RealShapedDisks) {
  // Positions count from 0 in table order: 5 is power-on hours, 13 is C5 and 3 is reallocated
  // sectors in these prepared disks.
  const SmartReport healthy = testing::HealthyDisk().Rate(0x6003);
  EXPECT_EQ(healthy.shown_rows, 16);
  EXPECT_EQ(healthy.verdict_text, " Good ");
  EXPECT_EQ(healthy.attributes[5].label, "09-Power-on hours count");
  EXPECT_EQ(healthy.attributes[5].raw_hex, "000000004006");

  const SmartReport pending = testing::PendingSectorsDisk().Rate();
  EXPECT_EQ(pending.verdict_text, " Warning ");
  EXPECT_EQ(pending.attributes[13].label, "C5-Current pending sector count");
  EXPECT_EQ(pending.attributes[13].status_text, "Alert");

  const SmartReport failing = testing::FailingDisk().Rate();
  EXPECT_EQ(failing.verdict_text, " Error ");
  EXPECT_EQ(failing.attributes[3].reason, "worst 30 below threshold 36");
  EXPECT_EQ(failing.attributes[3].raw_hex, "00000000078A");
}

TEST(SmartRating, LabelsRawValueAndThresholdByPosition) {
  // The second threshold entry is given id 05 and threshold 77 while the data entry at that
  // position is C2. The report still takes 77, because it pairs thresholds by position. An unknown
  // id gets the UnKnown label, and a 48-bit raw value shows as 12 hex digits.
  SmartBlocks b{{0xAA, 100, 100, 0, 0}, {0xC2, 30, 20, 0xA1B2C3D4E5F6, 0}};
  // The threshold entry at the same position counts, whatever id it carries.
  b.thresholds[kSmartFirstEntry + kSmartEntrySize] = 0x05;
  b.thresholds[kSmartFirstEntry + kSmartEntrySize + 1] = 77;
  const SmartReport r = b.Rate();
  EXPECT_EQ(r.attributes[0].label, "AAh-UnKnown");
  EXPECT_EQ(r.attributes[0].name, "UnKnown");
  EXPECT_EQ(r.attributes[1].label, "C2-Temperature");
  EXPECT_EQ(r.attributes[1].raw_hex, "A1B2C3D4E5F6");
  EXPECT_EQ(r.attributes[1].threshold, 77);
  EXPECT_EQ(RawHex(0), "000000000000");
}

// Position 1 is left empty, so the C5 entry at position 2 is not shown: shown_rows stays 1. Its
// raw count of 4 still makes the verdict Warning.
TEST(SmartRating, EntriesAfterAGapCountButAreNotShown) {
  SmartBlocks b;
  b.Add({0x09, 100, 100, 5, 0}, 0);
  b.Add({0xC5, 100, 100, 4, 0}, 2);  // behind an empty entry
  const SmartReport r = b.Rate();
  EXPECT_EQ(r.shown_rows, 1);
  ASSERT_EQ(r.attributes.size(), 2u);
  EXPECT_TRUE(r.attributes[0].shown);
  EXPECT_FALSE(r.attributes[1].shown);
  EXPECT_EQ(r.attributes[1].position, 2);
  EXPECT_EQ(r.verdict_text, " Warning ");
}

TEST(SmartRating, FourKLineFromWord106) {
  struct Case {
    uint32_t code;
    const char* text;
    const char* hint;
  };
  // Of the listed values, only 0x6003 reads Yes. 0x6002, 0x4000 and 0x0000 read No. The failure
  // codes and the echo code 0xB2D0 read Unknown, with a Code= hint instead of the WORD[106] one.
  const Case cases[] = {
      {0x6003, " 4K Sector supported : Yes ", "WORD[106]=0x6003"},
      {0x4000, " 4K Sector supported : No ", "WORD[106]=0x4000"},
      {0x6002, " 4K Sector supported : No ", "WORD[106]=0x6002"},
      {0x0000, " 4K Sector supported : No ", "WORD[106]=0x0000"},
      {0xFFF7, " 4K Sector supported : Unknown ", "Code=0xFFF7"},
      {0xFFFE, " 4K Sector supported : Unknown ", "Code=0xFFFE"},
      {0xFFFF, " 4K Sector supported : Unknown ", "Code=0xFFFF"},
      {0xB2D0, " 4K Sector supported : Unknown ", "Code=0xB2D0"},
  };
  for (const Case& c : cases) {
    const SmartReport r = SmartBlocks{}.Rate(c.code);
    EXPECT_EQ(r.sector_4k_text, c.text) << std::hex << c.code;
    EXPECT_EQ(r.sector_4k_hint, c.hint);
  }
}

// Ids with no entry in the table, here 0x00, 0xD2 and 0xFF, return a value that tests false.
TEST(SmartRating, NameTable) {
  EXPECT_EQ(SmartAttributeName(0x01), "Raw read error rate");
  EXPECT_EQ(SmartAttributeName(0xBE), "Airflow Temperature");
  EXPECT_EQ(SmartAttributeName(0xE2), "Load 'In'-time");
  EXPECT_EQ(SmartAttributeName(0xFE), "Free Fall Protection");
  EXPECT_FALSE(SmartAttributeName(0x00));
  EXPECT_FALSE(SmartAttributeName(0xD2));
  EXPECT_FALSE(SmartAttributeName(0xFF));
}

}  // namespace
}  // namespace ririzuv
