/*
 * Checks how ParseAppOptions handles --virtual with and without a scenario path next to Qt's own
 * arguments, and how HasDisplay decides from the display, Wayland and Qt platform variables or a
 * -platform argument whether a display is available.
 */
#include "app/app_options.h"

#include <gtest/gtest.h>

namespace ririzuv {
namespace {

TEST(AppOptionsTest, VirtualWithAndWithoutScenario) {
  std::string error;
  auto plain = ParseAppOptions({}, &error);
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->use_virtual);

  auto bare = ParseAppOptions({"--virtual"}, &error);
  ASSERT_TRUE(bare);
  EXPECT_TRUE(bare->use_virtual);
  EXPECT_EQ(bare->virtual_scenario, "");

  // Arguments the parser does not own are kept in order as Qt arguments.
  auto file = ParseAppOptions({"-style", "fusion", "--virtual=demo/rebuild.json"}, &error);
  ASSERT_TRUE(file);
  EXPECT_TRUE(file->use_virtual);
  EXPECT_EQ(file->virtual_scenario, "demo/rebuild.json");
  EXPECT_EQ(file->qt_args, (std::vector<std::string>{"-style", "fusion"}));

  // An empty path after the equals sign is refused, and the error names the option.
  EXPECT_FALSE(ParseAppOptions({"--virtual="}, &error));
  EXPECT_NE(error.find("--virtual="), std::string::npos);
}

TEST(AppOptionsTest, DisplayDetection) {
  const AppOptions none;
  AppOptions platform_arg;
  platform_arg.qt_args = {"-platform", "offscreen"};
  struct Case {
    const char* display;
    const char* wayland;
    const char* qpa;
    const AppOptions* options;
    bool expected;
  };
  // In each case null means the variable is unset. The platform variable counts whenever it is
  // set, even when empty, while empty display and Wayland values do not.
  const Case cases[] = {
      {nullptr, nullptr, nullptr, &none, false},
      {"", "", nullptr, &none, false},  // set but empty is no display
      {":0", nullptr, nullptr, &none, true},
      {nullptr, "wayland-0", nullptr, &none, true},
      {nullptr, nullptr, "offscreen", &none, true},
      {nullptr, nullptr, "", &none, true},  // set at all: Qt's own choice, its own message
      {nullptr, nullptr, nullptr, &platform_arg, true},
  };
  for (const Case& c : cases) {
    // The streamed values name the failing case, with - standing for an unset variable.
    EXPECT_EQ(HasDisplay(c.display, c.wayland, c.qpa, *c.options), c.expected)
        << (c.display ? c.display : "-") << " " << (c.wayland ? c.wayland : "-") << " "
        << (c.qpa ? c.qpa : "-");
  }
}

}  // namespace
}  // namespace ririzuv
