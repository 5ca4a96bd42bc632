/*
 * ReadHostInfo reads the board vendor and name from the DMI files under the given root. It takes
 * the host name and interface list from the supplied functions, or from the system ones when those
 * are empty. FirstInterfaceAddresses then cuts the list down to one interface's addresses.
 */
#include "platform/host_info.h"

#include <fstream>

namespace ririzuv {
namespace {

// sysfs ends its values with a newline; some boards pad with blanks.
std::string ReadTrimmed(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  const auto end = line.find_last_not_of(" \t\r\n");
  // A line of only blanks gives npos and is emptied; a missing file leaves the line empty, since
  // getline fails.
  line.erase(end == std::string::npos ? 0 : end + 1);
  return line;
}

}  // namespace

std::vector<std::string> FirstInterfaceAddresses(const std::vector<InterfaceAddress>& entries) {
  std::vector<std::string> seen;
  for (const InterfaceAddress& entry : entries) {
    if (entry.loopback) continue;
    bool already = false;
    // Each interface is judged once, at its first entry; later entries of the same name are
    // skipped here.
    for (const std::string& name : seen) already = already || name == entry.interface_name;
    if (already) continue;
    seen.push_back(entry.interface_name);
    std::vector<std::string> addresses;
    for (const InterfaceAddress& other : entries) {
      if (other.interface_name == entry.interface_name && !other.address.empty()) {
        addresses.push_back(other.address);
      }
    }
    // An interface whose entries all have empty addresses is passed over: with lo, eth0 without an
    // address and eth1 with one, eth1's list is returned.
    if (!addresses.empty()) return addresses;
  }
  return {};
}

HostInfo ReadHostInfo(const HostInfoSources& sources) {
  HostInfo info;
  const std::filesystem::path dmi = sources.root / "sys/class/dmi/id";
  info.board_vendor = ReadTrimmed(dmi / "board_vendor");
  info.board_name = ReadTrimmed(dmi / "board_name");
  info.host_name = sources.host_name ? sources.host_name() : SystemHostName();
  info.ip_addresses = FirstInterfaceAddresses(sources.interfaces ? sources.interfaces()
                                                                 : SystemInterfaceAddresses());
  return info;
}

}  // namespace ririzuv
