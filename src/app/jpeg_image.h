// Decodes the JPEG pictures of the window's artwork with libjpeg into QImages. A damaged or
// truncated picture is reported as an error, never as a half-grey image or a crash.
#pragma once

#include <QImage>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace ririzuv {

// Decodes `bytes` into `image` (RGB888). On failure returns false, leaves `image` null and puts
// libjpeg's reason into `error` when it is given.
[[nodiscard]] bool DecodeJpeg(std::span<const uint8_t> bytes, QImage* image,
                              std::string* error = nullptr);

}  // namespace ririzuv
