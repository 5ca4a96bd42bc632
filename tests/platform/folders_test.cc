/*
 * Checks how the program, settings and runtime folders are chosen from environment variables, with
 * lookups injected through a map so the real environment is not read; empty or relative values are
 * passed over for the next source in order.
 */
#include "platform/folders.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <map>

namespace ririzuv {
namespace {

// Builds an EnvLookup over a copy of the map; a name absent from the map reads as unset, which is
// not the same as a name present with an empty value.
EnvLookup Env(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](const char* name) -> std::optional<std::string> {
    const auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

TEST(FoldersTest, ProgramFolderPrefersRirizuvHomeThenXdgStateThenHome) {
  struct Case {
    std::map<std::string, std::string> env;
    const char* expected;
  };
  // The third case shows an empty RIRIZUV_HOME and a relative XDG_STATE_HOME both being skipped,
  // falling through to HOME.
  for (const Case& c : {
           Case{{{"RIRIZUV_HOME", "/data/rz"}, {"XDG_STATE_HOME", "/s"}, {"HOME", "/h"}},
                "/data/rz"},
           Case{{{"XDG_STATE_HOME", "/s"}, {"HOME", "/h"}}, "/s/ririzuv"},
           Case{{{"RIRIZUV_HOME", ""}, {"XDG_STATE_HOME", "relative"}, {"HOME", "/h"}},
                "/h/.local/state/ririzuv"},
           Case{{{"HOME", "/h"}}, "/h/.local/state/ririzuv"},
       }) {
    EXPECT_EQ(ProgramFolderFrom(Env(c.env)), c.expected);
  }
}

TEST(FoldersTest, SettingsAndRuntimeFolders) {
  EXPECT_EQ(SettingsFolderFrom(Env({{"XDG_CONFIG_HOME", "/c"}, {"HOME", "/h"}})), "/c/ririzuv");
  EXPECT_EQ(SettingsFolderFrom(Env({{"XDG_CONFIG_HOME", ""}, {"HOME", "/h"}})),
            "/h/.config/ririzuv");
  EXPECT_EQ(RuntimeFolderFrom(Env({{"XDG_RUNTIME_DIR", "/run/user/1000"}})), "/run/user/1000");
  // With no XDG_RUNTIME_DIR the fallback is a per-user folder under /tmp carrying the real user
  // id.
  EXPECT_EQ(RuntimeFolderFrom(Env({})), "/tmp/ririzuv-" + std::to_string(getuid()));
}

TEST(FoldersTest, WithoutHomeTheUserDatabaseGivesIt) {
  // With no HOME the result is still expected to be absolute and end in ririzuv; its exact value
  // depends on the account running the test.
  const std::filesystem::path folder = SettingsFolderFrom(Env({}));
  EXPECT_TRUE(folder.is_absolute());
  EXPECT_EQ(folder.filename(), "ririzuv");
}

}  // namespace
}  // namespace ririzuv
