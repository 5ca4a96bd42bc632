/*
 * Builds the framed host-identification text from HostInfo and joins its lines into one string.
 */
#include "device/system_information.h"

namespace ririzuv {

std::vector<std::string> BuildSystemInformation(const HostInfo& host) {
  std::string addresses;
  // Addresses are separated by ", "; with none, the IP line ends after its label.
  for (const std::string& a : host.ip_addresses) addresses += (addresses.empty() ? "" : ", ") + a;
  return {
      "\n=========== [System Information] ==============",
      "\nMotherBoard : " + host.board_vendor + " - " + host.board_name,
      "\nSystem Name : " + host.host_name,
      "\nIP Address  : " + addresses,
      "\n===============================================",
  };
}

std::string JoinSystemInformation(const std::vector<std::string>& lines) {
  std::string text;
  // Plain concatenation, since each line carries its own leading break.
  for (const std::string& line : lines) text += line;
  return text;
}

}  // namespace ririzuv
