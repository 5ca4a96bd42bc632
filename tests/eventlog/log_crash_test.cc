// A writer killed with SIGKILL at random points while it rewrites the day's log leaves the old
// file or the new one, complete, every time; the next writer sweeps the temporary file away.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "eventlog/log_store.h"
#include "platform/temp_folder.h"

namespace ririzuv::eventlog {
namespace {

namespace fs = std::filesystem;
constexpr char kDay[] = "261201.log";

std::string Line(size_t k) {
  return "D1 HDD2 was removed, FF2026/12/01 00:00:00 entry " + std::to_string(k) +
         std::string(120, '.');
}

// The child: continues the file it finds, one line more at every rewrite, until killed.
[[noreturn]] void Writer(const fs::path& folder) {
  FolderLogStore store(folder);
  std::vector<std::string> lines;
  (void)store.Load(kDay, lines);
  std::string error;
  for (;;) {
    // Big enough that a rewrite takes a while, so kills land inside one.
    for (int i = 0; i < 50; ++i) lines.push_back(Line(lines.size()));
    if (!store.Save(kDay, JoinLogLines(lines), &error)) _exit(3);
  }
}

// The number of entries when `text` is a complete log as the writer writes it, else -1.
long CompleteEntries(const std::string& text) {
  if (text.empty() || !text.ends_with("\r\n")) return -1;
  const std::vector<std::string> lines = SplitLogText(text);
  for (size_t k = 0; k < lines.size(); ++k) {
    if (lines[k] != Line(k)) return -1;
  }
  return static_cast<long>(lines.size());
}

TEST(LogCrashTest, KilledMidRewriteLeavesACompleteOldOrNewFile) {
  ririzuv::testing::TempFolder temp;
  const fs::path folder = temp.path() / "log";
  std::mt19937 random(20261201);
  std::uniform_int_distribution<int> pause_us(0, 4000);
  constexpr int kKills = 200;
  long entries = 0;
  int grew = 0;
  int temp_left = 0;
  for (int kill_number = 0; kill_number < kKills; ++kill_number) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) Writer(folder);
    std::this_thread::sleep_for(std::chrono::microseconds(pause_us(random)));
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself: " << status;

    std::string text;
    if (!fs::exists(folder / kDay)) {
      ASSERT_EQ(entries, 0) << "the log vanished at kill " << kill_number;
      continue;
    }
    ASSERT_TRUE(ReadWholeFile(folder / kDay, text));
    const long now = CompleteEntries(text);
    ASSERT_GE(now, entries) << "torn or older log after kill " << kill_number;
    if (now > entries) ++grew;
    entries = now;
    int temps = 0;
    for (const auto& e : fs::directory_iterator(folder)) temps += e.path().filename() != kDay;
    ASSERT_LE(temps, 1) << "stale temporary files pile up";
    temp_left += temps;
  }
  std::printf("%d kills: the log grew after %d, a rewrite was cut short %d times, %ld entries\n",
              kKills, grew, temp_left, entries);
  EXPECT_GT(grew, 0);
}

}  // namespace
}  // namespace ririzuv::eventlog
