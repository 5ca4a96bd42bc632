/*
 * Checks writing of output files: a symbolic link at the target name is replaced by a regular file
 * instead of being written through, no temporary file is left behind, and paths that cannot hold a
 * regular file are refused with a reason by both the path check and the writer.
 */
#include "platform/output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "platform/temp_folder.h"

namespace ririzuv {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // Reads the whole file as raw bytes; a missing file yields an empty string.
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(OutputFile, ReplacesAPlantedLinkInsteadOfFollowingIt) {
  TempFolder temp;
  temp.Write("victim", "keep me");
  fs::create_symlink(temp.path() / "victim", temp.path() / "dump.bin");
  const std::vector<uint8_t> bytes = {'Z', 'A', 'Z', 'E'};
  std::string error;
  ASSERT_TRUE(WriteOutputFile(temp.path() / "dump.bin", bytes, &error)) << error;
  // The link's target keeps its bytes, showing the write went to a new file rather than through
  // the link.
  EXPECT_EQ(Contents(temp.path() / "victim"), "keep me");
  EXPECT_FALSE(fs::is_symlink(temp.path() / "dump.bin"));
  EXPECT_EQ(Contents(temp.path() / "dump.bin"), "ZAZE");
  // Whole or nothing: only the two names remain, no temporary file.
  EXPECT_EQ(std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator()), 2);
}

TEST(OutputFile, UnusablePathsAreRefusedWithTheReason) {
  TempFolder temp;
  temp.Write("plain", "x");
  struct Case {
    fs::path path;
    const char* reason;
  };
  const Case cases[] = {
      {temp.path() / "missing" / "dump.bin", "No such file or directory"},
      {temp.path() / "plain" / "dump.bin", "Not a directory"},
      {temp.path(), "Is a directory"},
      // Renaming over a device node would remove it.
      {"/dev/null", "not a regular file"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(CheckOutputPath(c.path, &error)) << c.path;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    // WriteOutputFile refuses every path that CheckOutputPath refuses.
    EXPECT_FALSE(WriteOutputFile(c.path, std::vector<uint8_t>{1}, &error)) << c.path;
  }
  struct stat info {};
  ASSERT_EQ(stat("/dev/null", &info), 0);
  // Confirms /dev/null is still a character device after the refused write.
  EXPECT_TRUE(S_ISCHR(info.st_mode));
}

}  // namespace
}  // namespace ririzuv
