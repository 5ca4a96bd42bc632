/*
 * Tests writing SMART blocks to numbered dump files. The first enclosure's data and thresholds go
 * into separate 1024-byte files under the first free name of each series, and each save is
 * reported on the UI. A failure to create a file is shown in a message box, concurrent dumps never
 * collide, and the dump folder follows RIRIZUV_HOME.
 */
#include "smart/smart_dump.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <thread>

#include "platform/temp_folder.h"
#include "support/recording_ui.h"

namespace ririzuv {
namespace {

namespace fs = std::filesystem;
using testing::RecordingUi;
using testing::TempFolder;

// Reads the whole file; a file that cannot be opened yields an empty vector.
std::vector<uint8_t> ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Takes a name with a 12-byte file, so a later check can tell it was left alone.
void Touch(const fs::path& p) { std::ofstream(p) << "earlier dump"; }

TEST(SmartDump, WritesSlotZerosBlocksUnderTheFirstNames) {
  TempFolder folder;
  RecordingUi ui;
  SmartStore store;
  store.Data(0, 0)[0] = 0x10;
  // The two disks' blocks follow each other, so byte 511 of the second disk's block is byte 1023
  // of the file.
  store.Data(0, 1)[511] = 0x21;
  store.Data(1, 0)[0] = 0x99;  // the second enclosure is never dumped
  store.Thresholds(0, 1)[3] = 0x31;
  const SmartDumpPaths paths = SaveSmartDumps(folder.path(), store, ui);
  ASSERT_TRUE(paths.data && paths.thresholds);
  EXPECT_EQ(*paths.data, folder.path() / "dSMART00.bin");
  EXPECT_EQ(*paths.thresholds, folder.path() / "sSMART00.bin");
  const auto data = ReadAll(*paths.data);
  ASSERT_EQ(data.size(), 1024u);
  EXPECT_EQ(data[0], 0x10);
  EXPECT_EQ(data[1023], 0x21);
  const auto thresholds = ReadAll(*paths.thresholds);
  ASSERT_EQ(thresholds.size(), 1024u);
  EXPECT_EQ(thresholds[512 + 3], 0x31);
  EXPECT_EQ(ui.panels[4], "Svae File OK :" + paths.thresholds->string());
  // One panel update per saved file, data first.
  ASSERT_EQ(ui.panel_history.size(), 2u);
  EXPECT_EQ(ui.panel_history[0].second, "Svae File OK :" + paths.data->string());
}

TEST(SmartDump, SeriesRunsThroughDigitsThenLetters) {
  TempFolder folder;
  RecordingUi ui;
  const std::vector<uint8_t> bytes(1024, 0x5A);
  for (char c : std::string("0123456789"))
    Touch(folder.path() / (std::string("dSMART0") + c + ".bin"));
  // With 0 to 9 taken, the next name is A.
  EXPECT_EQ(SaveDumpFile(folder.path(), kDataDumpName, bytes, ui), folder.path() / "dSMART0A.bin");
  EXPECT_EQ(ReadAll(folder.path() / "dSMART09.bin").size(), 12u) << "earlier dumps untouched";
  EXPECT_GE(ui.pumps, 10) << "the window breathes while names are tried";
}

TEST(SmartDump, AFullSeriesRefusesThatDumpOnly) {
  TempFolder folder;
  RecordingUi ui;
  for (char c : std::string("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ")) {
    Touch(folder.path() / (std::string("dSMART0") + c + ".bin"));
  }
  const SmartDumpPaths paths = SaveSmartDumps(folder.path(), SmartStore{}, ui);
  EXPECT_FALSE(paths.data);
  // All 36 names are taken, so the data dump fails naming the last one tried, while the thresholds
  // use their own series.
  EXPECT_EQ(ui.panel_history[0].second,
            "Create File Error" + (folder.path() / "dSMART0Z.bin").string());
  ASSERT_TRUE(paths.thresholds);
  EXPECT_EQ(*paths.thresholds, folder.path() / "sSMART00.bin");
  EXPECT_TRUE(ui.messages.empty());
}

TEST(SmartDump, AFileThatCannotBeCreatedIsReportedInABox) {
  RecordingUi ui;
  // The folder does not exist, so the file cannot be created.
  EXPECT_FALSE(SaveDumpFile("/nonexistent/ririzuv", kDataDumpName, std::vector<uint8_t>(4), ui));
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "Fail to create file");
  EXPECT_EQ(ui.messages[0].caption, "GetSPIFWInfo:");
  EXPECT_EQ(ui.messages[0].icon, MessageIcon::kError);
}

TEST(SmartDump, RacingDumpsNeverShareOrOverwriteAName) {
  TempFolder folder;
  RecordingUi ui_a, ui_b;
  auto dump = [&](uint8_t fill, RecordingUi& ui) {
    const std::vector<uint8_t> bytes(1024, fill);
    for (int i = 0; i < 15; ++i) (void)SaveDumpFile(folder.path(), kDataDumpName, bytes, ui);
  };
  std::thread a(dump, 0xAA, std::ref(ui_a));
  std::thread b(dump, 0xBB, std::ref(ui_b));
  a.join();
  b.join();
  int by_a = 0, by_b = 0;
  for (const auto& entry : fs::directory_iterator(folder.path())) {
    const auto bytes = ReadAll(entry.path());
    // Each file holds one writer's full 1024 bytes; fifteen of each fill means no name was shared
    // or overwritten.
    ASSERT_EQ(bytes.size(), 1024u) << entry.path();
    (bytes[0] == 0xAA ? by_a : by_b) += 1;
  }
  EXPECT_EQ(by_a, 15);
  EXPECT_EQ(by_b, 15);
}

TEST(SmartDump, VirtualRunsKeepTheirDumpsInTheVirtualFolder) {
  TempFolder folder;
  fs::create_directories(folder.path() / "state");
  // With or without a trailing slash, the virtual folder sits under home and is created.
  for (const std::string home : {"state", "state/"}) {
    setenv("RIRIZUV_HOME", (folder.path() / home).c_str(), 1);
    EXPECT_EQ(SmartDumpFolder(true), folder.path() / "state" / "virtual") << home;
  }
  EXPECT_TRUE(fs::is_directory(folder.path() / "state" / "virtual"));
  EXPECT_EQ(SmartDumpFolder(false), folder.path() / "state/");
  unsetenv("RIRIZUV_HOME");
}

}  // namespace
}  // namespace ririzuv
