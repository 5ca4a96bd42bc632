// Host name and interface addresses from the C library.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <unistd.h>

#include <climits>

#include "platform/host_info.h"

namespace ririzuv {

// Returns an empty string when gethostname fails.
std::string SystemHostName() {
  char name[HOST_NAME_MAX + 1] = {};
  // Passing one byte less than the zeroed buffer keeps a NUL at its end even when a long name is
  // cut short.
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

std::vector<InterfaceAddress> SystemInterfaceAddresses() {
  std::vector<InterfaceAddress> entries;
  ifaddrs* list = nullptr;
  // A failing getifaddrs gives an empty list, not an error.
  if (getifaddrs(&list) != 0) return entries;
  for (const ifaddrs* it = list; it != nullptr; it = it->ifa_next) {
    // Every list entry becomes one element, including those with no address or with a family other
    // than IPv4 and IPv6; those keep an empty address.
    InterfaceAddress entry;
    entry.interface_name = it->ifa_name != nullptr ? it->ifa_name : "";
    entry.loopback = (it->ifa_flags & IFF_LOOPBACK) != 0;
    char text[INET6_ADDRSTRLEN] = {};
    const sockaddr* address = it->ifa_addr;
    if (address != nullptr && address->sa_family == AF_INET) {
      const auto* in4 = reinterpret_cast<const sockaddr_in*>(address);
      if (inet_ntop(AF_INET, &in4->sin_addr, text, sizeof text) != nullptr) entry.address = text;
    } else if (address != nullptr && address->sa_family == AF_INET6) {
      const auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
      if (inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text) != nullptr) {
        entry.address = text;
      }
    }
    entries.push_back(std::move(entry));
  }
  // The strings were copied into entries above, so the list can be freed here.
  freeifaddrs(list);
  return entries;
}

}  // namespace ririzuv
