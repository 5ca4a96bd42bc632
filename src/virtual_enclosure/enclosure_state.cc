/*
 * Derives values from an EnclosureState: rebuild progress extrapolated to a time, revision bytes
 * from text, the array capacity for the array mode, and the port that a member disk sits on.
 */
#include "virtual_enclosure/enclosure_state.h"

#include <algorithm>

namespace ririzuv::virtual_enclosure {

double RebuildState::ProgressAt(ScenarioTime now) const {
  if (!active) return progress;
  const double seconds = std::chrono::duration<double>(now - since).count();
  // Negative elapsed time counts as zero. For example, progress 40 at rate 2 gives 60 ten seconds
  // later, and 95 at rate 2 would be held at 100.
  return std::clamp(progress + rate * std::max(0.0, seconds), 0.0, 100.0);
}

std::array<uint8_t, 8> FirmwareRevisionFromText(std::string_view text) {
  std::array<uint8_t, 8> raw{};
  for (size_t i = 0; i < raw.size(); ++i) {
    // Swaps each byte pair into ATA order, so "ABCDEFGH" gives "BADCFEHG", and positions past a
    // short text become spaces.
    const size_t source = i ^ 1;
    raw[i] = source < text.size() ? static_cast<uint8_t>(text[source]) : uint8_t{' '};
  }
  return raw;
}

uint64_t ArrayCapacity(const EnclosureState& state) {
  auto capacity = [&](int port) {
    const MemberDisk& d = state.ports[port];
    return d.state == port_state::kPresent || d.state == port_state::kRebuilding ? d.capacity : 0;
  };
  const uint64_t a = capacity(0);
  const uint64_t b = capacity(1);
  switch (state.array_mode) {
    case array_mode::kJbod:
      return a + b;
    case array_mode::kStriping:
      return 2 * std::min(a, b);
    case array_mode::kMirroring:
      // A mirror with one disk missing still offers the disk it has. Ports neither present nor
      // rebuilding count as capacity 0.
      return a && b ? std::min(a, b) : std::max(a, b);
    default:
      return a;
  }
}

uint8_t PortOfHdd(const EnclosureState& state, int hdd) {
  const uint8_t port = hdd == 2 ? 1 : 0;
  return state.ports_swapped ? static_cast<uint8_t>(1 - port) : port;
}

}  // namespace ririzuv::virtual_enclosure
