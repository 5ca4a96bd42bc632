// Facts about the computer for the system information text: board maker and product, host
// name, and the IP addresses of its first network interface that has any.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace ririzuv {

struct HostInfo {
  std::string board_vendor;
  std::string board_name;
  std::string host_name;
  std::vector<std::string> ip_addresses;  // of one interface, IPv4 and IPv6, in system order
};

// One line of the interface list as the system gives it: an interface may appear several
// times (once per address), and with an empty address for entries that carry none.
struct InterfaceAddress {
  std::string interface_name;
  bool loopback = false;
  std::string address;  // textual IPv4 or IPv6, empty when the entry is no IP address
};

// Where the facts come from; an empty function means the real source.
struct HostInfoSources {
  std::filesystem::path root = "/";  // <root>/sys/class/dmi/id/board_{vendor,name}
  std::function<std::string()> host_name;
  std::function<std::vector<InterfaceAddress>()> interfaces;
};

// Missing sources give empty values; nothing fails.
[[nodiscard]] HostInfo ReadHostInfo(const HostInfoSources& sources = {});

// The addresses of the first non-loopback interface (in order of first appearance) that has
// at least one address.
[[nodiscard]] std::vector<std::string> FirstInterfaceAddresses(
    const std::vector<InterfaceAddress>& entries);

// The real sources.
[[nodiscard]] std::string SystemHostName();
[[nodiscard]] std::vector<InterfaceAddress> SystemInterfaceAddresses();

}  // namespace ririzuv
