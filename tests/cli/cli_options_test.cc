/*
 * Tests for the command-line parser and the hex dump helpers. Options can come before or after the
 * command, in either the "--name=value" or the "--name value" form, and any word left over goes to
 * args. Bad input gives no options and one exact error text. ParseNumber takes hex with 0x or
 * plain decimal.
 */
#include "cli/cli_options.h"

#include <gtest/gtest.h>

#include "cli/hex_dump.h"

namespace ririzuv::cli {
namespace {

TEST(CliOptions, GlobalOptionsAndCommand) {
  // "--virtual=x.json" sets both use_virtual and the scenario file, and "0x10" after the command
  // is kept as a raw arg, not parsed.
  const auto r = ParseCliOptions({"--virtual=x.json", "--trace", "--drive", "1", "query", "0x10"});
  ASSERT_TRUE(r.options) << r.error;
  EXPECT_TRUE(r.options->use_virtual);
  EXPECT_EQ(r.options->scenario_file, "x.json");
  EXPECT_TRUE(r.options->trace);
  EXPECT_EQ(r.options->drive, 1);
  EXPECT_EQ(r.options->command, "query");
  EXPECT_EQ(r.options->args, std::vector<std::string>{"0x10"});

  // A bare "--virtual" leaves the scenario file empty, and options that follow the command are
  // still read as options.
  const auto m = ParseCliOptions({"--virtual", "monitor", "--for", "2.5", "--json"});
  ASSERT_TRUE(m.options) << m.error;
  EXPECT_EQ(m.options->for_seconds, 2.5);
  EXPECT_TRUE(m.options->json);
  EXPECT_TRUE(m.options->scenario_file.empty());

  // Subcommand words stay in args in order, while "--backup=" and "--yes" are taken out as options
  // wherever they appear.
  const auto f = ParseCliOptions({"firmware", "upgrade", "new.bin", "--backup=old.bin", "--yes"});
  ASSERT_TRUE(f.options) << f.error;
  EXPECT_EQ(f.options->args, (std::vector<std::string>{"upgrade", "new.bin"}));
  EXPECT_EQ(f.options->backup_file, "old.bin");
  EXPECT_TRUE(f.options->yes);
}

TEST(CliOptions, BadInputSaysWhat) {
  struct Case {
    std::vector<std::string> argv;
    const char* error;
  };
  // Each case must give no options and exactly this error text, so a change to the wording breaks
  // the test.
  const Case cases[] = {
      {{}, "no command given"},
      {{"frobnicate"}, "unknown command 'frobnicate'"},
      {{"--drive", "10", "status"}, "--drive takes a drive number from 0 to 9, not '10'"},
      {{"--drive", "x", "status"}, "--drive takes a drive number from 0 to 9, not 'x'"},
      {{"status", "--drive"}, "--drive needs a drive number"},
      {{"--bogus", "status"}, "unknown option '--bogus'"},
      {{"monitor", "--for", "-3"}, "--for takes a number of seconds from 0 to 31536000"},
      // Non-finite and huge values would overflow the conversion to nanoseconds.
      {{"monitor", "--for", "nan"}, "--for takes a number of seconds from 0 to 31536000"},
      {{"monitor", "--for", "inf"}, "--for takes a number of seconds from 0 to 31536000"},
      {{"monitor", "--for", "1e10"}, "--for takes a number of seconds from 0 to 31536000"},
      {{"--virtual=", "status"}, "--virtual= needs a scenario file name"},
      {{"detect", "all"}, "detect takes no arguments, not 'all'"},
      {{"status", "-0x5"}, "status takes no arguments, not '-0x5'"},
      {{"monitor", "10"}, "monitor takes no arguments, not '10'"},
      {{"sysinfo", "now"}, "sysinfo takes no arguments, not 'now'"},
      {{"firmware", "upgrade", "x.bin", "--backup"}, "--backup needs a file name"},
  };
  for (const Case& c : cases) {
    const auto r = ParseCliOptions(c.argv);
    EXPECT_FALSE(r.options);
    EXPECT_EQ(r.error, c.error);
  }
}

// A sign, trailing letters or an empty string are refused rather than cut short.
TEST(CliOptions, Numbers) {
  EXPECT_EQ(ParseNumber("0x1F"), 0x1Fu);
  EXPECT_EQ(ParseNumber("17"), 17u);
  EXPECT_FALSE(ParseNumber("-1"));
  EXPECT_FALSE(ParseNumber("12abc"));
  EXPECT_FALSE(ParseNumber(""));
}

// The dump line has the offset, the hex bytes padded out to a full row, then the bytes as text
// with '.' for 0x00 and 0xFF. HexString is lower case with no gaps.
TEST(HexDump, LineLayout) {
  std::vector<uint8_t> bytes = {'_', '_', 'A', 0x00, 0xFF};
  EXPECT_EQ(HexDump(bytes), "0000: 5F 5F 41 00 FF                                   |__A..|\n");
  EXPECT_EQ(HexString(bytes), "5f5f4100ff");
}

}  // namespace
}  // namespace ririzuv::cli
