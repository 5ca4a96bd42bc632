/*
 * Builds one line from the device, the strerror text of the result's error and, for EACCES or
 * EPERM only, the access that was asked for.
 */
#include "platform/drive_open_text.h"

#include <cerrno>
#include <cstring>

namespace ririzuv {

std::string DriveOpenFailureText(const DriveOpenResult& result, DriveAccess access) {
  std::string text = "cannot open " + result.device + ": " + std::strerror(result.error);
  if (result.error == EACCES || result.error == EPERM) {
    text += access == DriveAccess::kReadWrite ? " (read and write access to the drive is needed)"
                                              : " (read access to the drive is needed)";
  }
  return text;
}

}  // namespace ririzuv
