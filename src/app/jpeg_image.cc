#include "app/jpeg_image.h"

#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first

namespace ririzuv {
namespace {

// Pictures larger than this are not artwork; refusing them bounds the allocation.
constexpr JDIMENSION kMaxSide = 8192;

// libjpeg reports errors by calling error_exit, which must not return. We jump back into
// DecodeWithLibjpeg; everything that frame touches after setjmp lives in the caller's
// DecodeState, so nothing with a destructor is skipped and nothing is left indeterminate.
struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

struct DecodeState {
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  bool created = false;
};

[[noreturn]] void FailDecode(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

// Warnings (level -1) are how libjpeg reports a truncated file ("Premature end of JPEG file")
// or stray bytes before it pads the picture with grey; for artwork both mean a broken file.
void OnMessage(j_common_ptr cinfo, int level) {
  if (level < 0) FailDecode(cinfo);
}

bool DecodeWithLibjpeg(const uint8_t* data, size_t size, QImage* image, DecodeState* s) {
  s->cinfo.err = jpeg_std_error(&s->err.pub);
  s->err.pub.error_exit = FailDecode;
  s->err.pub.emit_message = OnMessage;
  s->err.message[0] = '\0';
  if (setjmp(s->err.jump)) return false;

  jpeg_create_decompress(&s->cinfo);
  s->created = true;
  jpeg_mem_src(&s->cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&s->cinfo, TRUE);
  s->cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&s->cinfo);
  if (s->cinfo.output_width == 0 || s->cinfo.output_height == 0 ||
      s->cinfo.output_width > kMaxSide || s->cinfo.output_height > kMaxSide ||
      s->cinfo.output_components != 3) {
    std::snprintf(s->err.message, sizeof s->err.message, "unsupported picture size or layout");
    return false;
  }
  *image = QImage(static_cast<int>(s->cinfo.output_width), static_cast<int>(s->cinfo.output_height),
                  QImage::Format_RGB888);
  if (image->isNull()) {
    std::snprintf(s->err.message, sizeof s->err.message, "out of memory");
    return false;
  }
  while (s->cinfo.output_scanline < s->cinfo.output_height) {
    JSAMPROW row = image->scanLine(static_cast<int>(s->cinfo.output_scanline));
    jpeg_read_scanlines(&s->cinfo, &row, 1);
  }
  jpeg_finish_decompress(&s->cinfo);
  return true;
}

}  // namespace

bool DecodeJpeg(std::span<const uint8_t> bytes, QImage* image, std::string* error) {
  *image = QImage();
  if (bytes.empty()) {
    if (error) *error = "empty file";
    return false;
  }
  DecodeState state{};
  const bool ok = DecodeWithLibjpeg(bytes.data(), bytes.size(), image, &state);
  if (state.created) jpeg_destroy_decompress(&state.cinfo);
  if (!ok) {
    *image = QImage();
    if (error) *error = state.err.message;
  }
  return ok;
}

}  // namespace ririzuv
