// The window's pictures, embedded as JPEG resources and decoded once with libjpeg.
#pragma once

#include <QPixmap>
#include <string_view>

namespace ririzuv {

// The picture `name` (a file of artwork/ without ".jpg"). A missing or broken picture gives a
// null pixmap and a warning on the log; the control then draws its text instead.
[[nodiscard]] QPixmap ArtworkPixmap(std::string_view name);

}  // namespace ririzuv
