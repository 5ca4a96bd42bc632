/*
 * Checks date and time handling: which format a locale name selects, formatting and splitting a
 * time point into local fields, and finding a date-time stamp at the very end of a log line,
 * including lines where other digits run straight into it.
 */
#include "platform/local_time.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>

namespace ririzuv {
namespace {

TEST(LocalTimeTest, PlainLocalesAndUnknownOnesUseTheFullYearFormat) {
  for (const char* name : {"", "C", "POSIX", "C.UTF-8", "xx_NOWHERE.UTF-8"}) {
    EXPECT_EQ(DateTimeFormatFor(name), kPlainDateTimeFormat) << name;
  }
}

TEST(LocalTimeTest, FormatsLocalTimeAndReadsTheStampBackFromTheEndOfALine) {
  // Fixing the zone to UTC makes 1574230069 seconds since the epoch give 2019/11/20 06:07:49 on
  // any machine.
  setenv("TZ", "UTC", 1);
  tzset();
  const auto t = std::chrono::system_clock::time_point(std::chrono::seconds(1574230069));
  EXPECT_EQ(FormatLocalDateTime(t, kPlainDateTimeFormat), "2019/11/20 06:07:49");
  EXPECT_EQ(ToLocalDateTime(t), (LocalDateTime{2019, 11, 20, 6, 7, 49}));

  // The port code runs straight into the stamp; its digits must not be taken for the year.
  for (const char* line :
       {"D1 HDD2 was removed, 402019/11/20 06:07:49", "D1 HDD1 was inserted, 062019/11/20 06:07:49",
        "RIRI ZUV v0.50.11-4c_Backup has started from 2019/11/20 06:07:49"}) {
    // The stamp must be read from the line's end, so the glued digits "40" and "06" stay out of
    // the year and start lands on the first digit of 2019.
    const auto found = ParseTrailingDateTime(line, kPlainDateTimeFormat);
    ASSERT_TRUE(found) << line;
    EXPECT_EQ(found->value, (LocalDateTime{2019, 11, 20, 6, 7, 49})) << line;
    EXPECT_EQ(std::string(line).substr(found->start), "2019/11/20 06:07:49") << line;
  }
  EXPECT_FALSE(ParseTrailingDateTime("Device1 information :", kPlainDateTimeFormat));
  // A lone year with no date and time after it is not a stamp.
  EXPECT_FALSE(ParseTrailingDateTime("  LBA: 2019", kPlainDateTimeFormat));
}

}  // namespace
}  // namespace ririzuv
