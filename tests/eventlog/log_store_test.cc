#include "eventlog/log_store.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/temp_folder.h"

namespace ririzuv::eventlog {
namespace {

using Lines = std::vector<std::string>;

TEST(LogTextTest, LinesSplitAtEveryKindOfBreakAndJoinWithCrLf) {
  EXPECT_EQ(SplitLogText("a\r\nb\nc\rd"), (Lines{"a", "b", "c", "d"}));
  EXPECT_EQ(SplitLogText("a\r\n\r\nb\r\n"), (Lines{"a", "", "b"}));
  EXPECT_EQ(SplitLogText(""), Lines{});
  // 8-bit bytes pass untouched both ways.
  const std::string text = "caf\xE9 \xFF\x01\r\n";
  EXPECT_EQ(JoinLogLines(SplitLogText(text)), text);
}

TEST(FolderLogStoreTest, SavesIntoAFolderItCreatesAndTellsMissingFromUnreadable) {
  ririzuv::testing::TempFolder temp;
  FolderLogStore store(temp.path() / "state" / "virtual");
  Lines lines;
  EXPECT_FALSE(store.Exists("261201.log"));
  EXPECT_EQ(store.Load("261201.log", lines), LogLoad::kMissing);

  // A temporary file a killed writer left behind goes at the first save.
  temp.Write("state/virtual/261201.log.Ab12Cd", "torn");
  std::string error;
  ASSERT_TRUE(store.Save("261201.log", "one\r\ntwo\r\n", &error)) << error;
  EXPECT_FALSE(std::filesystem::exists(temp.path() / "state/virtual/261201.log.Ab12Cd"));
  EXPECT_EQ(store.Load("261201.log", lines), LogLoad::kLoaded);
  EXPECT_EQ(lines, (Lines{"one", "two"}));

  // Something there that cannot be read as a file is never taken for a missing one.
  std::filesystem::create_directories(temp.path() / "state/virtual/261202.log");
  EXPECT_TRUE(store.Exists("261202.log"));
  EXPECT_EQ(store.Load("261202.log", lines), LogLoad::kUnreadable);

  // Nor is a file larger than any day's log: it would be held in memory and rewritten whole at
  // every change.
  const std::filesystem::path huge = temp.path() / "state/virtual/261203.log";
  temp.Write("state/virtual/261203.log", "x\r\n");
  std::filesystem::resize_file(huge, kMaxLogFileSize + 1);
  EXPECT_EQ(store.Load("261203.log", lines), LogLoad::kUnreadable);
  std::filesystem::resize_file(huge, kMaxLogFileSize);
  EXPECT_EQ(store.Load("261203.log", lines), LogLoad::kLoaded);
}

}  // namespace
}  // namespace ririzuv::eventlog
