/*
 * Checks that host details render as five lines, each starting with a newline: a banner,
 * motherboard maker and model, system name, comma-separated addresses, and a closing rule. The
 * lines are joined with no separator.
 */
#include "device/system_information.h"

#include <gtest/gtest.h>

namespace ririzuv {
namespace {

TEST(SystemInformation, FiveFramedLines) {
  HostInfo host{"Board Maker", "X-100", "workstation", {"192.168.1.20", "fe80::1"}};
  const auto lines = BuildSystemInformation(host);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(JoinSystemInformation(lines),
            "\n=========== [System Information] =============="
            "\nMotherBoard : Board Maker - X-100"
            "\nSystem Name : workstation"
            "\nIP Address  : 192.168.1.20, fe80::1"
            "\n===============================================");
}

TEST(SystemInformation, MissingSourcesLeaveEmptyValues) {
  // A missing source keeps its label and separator with nothing after them.
  const auto lines = BuildSystemInformation(HostInfo{"Board Maker", "", "", {}});
  EXPECT_EQ(lines[1], "\nMotherBoard : Board Maker - ");
  EXPECT_EQ(lines[2], "\nSystem Name : ");
  EXPECT_EQ(lines[3], "\nIP Address  : ");
}

}  // namespace
}  // namespace ririzuv
