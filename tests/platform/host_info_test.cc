/*
 * Checks gathering of host details: board vendor and name read from DMI files under an injectable
 * root, host name and interface list from injected functions, and the choice of which interface's
 * addresses to report. The real system sources are called only to confirm they answer.
 */
#include "platform/host_info.h"

#include <gtest/gtest.h>

#include "platform/temp_folder.h"

namespace ririzuv {
namespace {

using testing::TempFolder;

TEST(HostInfoTest, ReadsBoardFromDmiTrimmedAndTakesInjectedNameAndInterfaces) {
  TempFolder root;
  // Trailing spaces and the newline must be trimmed away, giving "Board Maker Inc.".
  root.Write("sys/class/dmi/id/board_vendor", "Board Maker Inc.  \n");
  root.Write("sys/class/dmi/id/board_name", "\n");  // a board reporting an empty product
  HostInfoSources sources;
  sources.root = root.path();
  sources.host_name = [] { return std::string("workstation"); };
  // The loopback entry is passed over, so only eth0's address is expected.
  sources.interfaces = [] {
    return std::vector<InterfaceAddress>{{"lo", true, "127.0.0.1"}, {"eth0", false, "10.0.0.5"}};
  };

  const HostInfo info = ReadHostInfo(sources);
  EXPECT_EQ(info.board_vendor, "Board Maker Inc.");
  EXPECT_EQ(info.board_name, "");
  EXPECT_EQ(info.host_name, "workstation");
  EXPECT_EQ(info.ip_addresses, std::vector<std::string>{"10.0.0.5"});
}

TEST(HostInfoTest, MissingDmiGivesEmptyValues) {
  TempFolder root;
  HostInfoSources sources;
  sources.root = root.path();
  sources.host_name = [] { return std::string(); };
  sources.interfaces = [] { return std::vector<InterfaceAddress>{}; };
  const HostInfo info = ReadHostInfo(sources);
  // Absent DMI files read as empty strings rather than causing a failure.
  EXPECT_EQ(info.board_vendor, "");
  EXPECT_EQ(info.board_name, "");
  EXPECT_TRUE(info.ip_addresses.empty());
}

// The list as the system gives it: link-level entries without addresses for every interface
// first, then the addresses grouped by family.
TEST(HostInfoTest, FirstNonLoopbackInterfaceWithAddressesGivesAllItsAddressesInOrder) {
  const std::vector<InterfaceAddress> entries = {
      {"lo", true, ""},
      {"docker0", false, ""},  // up, but no address
      {"eth1", false, ""},
      {"wlan0", false, ""},
      {"lo", true, "127.0.0.1"},
      {"eth1", false, "192.168.1.20"},
      {"wlan0", false, "192.168.2.30"},
      {"lo", true, "::1"},
      {"eth1", false, "fe80::1"},
      {"wlan0", false, "fe80::2"},
  };
  // lo is loopback and the first four entries carry no address, so eth1 is the first interface
  // with one; both its IPv4 and IPv6 addresses are taken in list order and wlan0's are not.
  EXPECT_EQ(FirstInterfaceAddresses(entries),
            (std::vector<std::string>{"192.168.1.20", "fe80::1"}));
  // Only loopback has an address here, so nothing is reported.
  EXPECT_TRUE(FirstInterfaceAddresses({{"lo", true, "127.0.0.1"}, {"eth0", false, ""}}).empty());
}

TEST(HostInfoTest, RealSourcesAnswerWithoutFailing) {
  // Only shapes are checked, since the values depend on the machine.
  EXPECT_FALSE(SystemHostName().empty());
  for (const InterfaceAddress& entry : SystemInterfaceAddresses()) {
    EXPECT_FALSE(entry.interface_name.empty());
  }
}

}  // namespace
}  // namespace ririzuv
