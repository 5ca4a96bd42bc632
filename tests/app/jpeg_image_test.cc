/*
 * Feeds DecodeJpeg real artwork bytes and damaged copies of them. A good file must decode to the
 * expected size, with dark and light pixels where the picture has them. Every broken or foreign
 * input must make the call return false, leave the image null and fill the error text.
 */
#include "app/jpeg_image.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace ririzuv {
namespace {

std::vector<uint8_t> ReadArtwork(const char* name) {
  std::ifstream in(std::string(RIRIZUV_ARTWORK_DIR) + "/" + name, std::ios::binary);
  // Reads the whole file. A missing file gives an empty vector, which the size checks below catch.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(JpegImageTest, DecodesArtwork) {
  const std::vector<uint8_t> bytes = ReadArtwork("background_raid.jpg");
  ASSERT_GT(bytes.size(), 1000u);
  QImage image;
  std::string error;
  ASSERT_TRUE(DecodeJpeg(bytes, &image, &error)) << error;
  EXPECT_EQ(image.size(), QSize(620, 418));
  // The product band at the top is dark blue, the page area white.
  const QColor band = image.pixelColor(300, 5);
  EXPECT_LT(band.red(), 80);
  EXPECT_GT(band.blue(), 90);
  EXPECT_GT(image.pixelColor(400, 300).lightness(), 240);
}

TEST(JpegImageTest, BrokenFilesGiveErrorsNotImages) {
  const std::vector<uint8_t> good = ReadArtwork("page_status_yellow.jpg");
  ASSERT_GT(good.size(), 200u);
  std::vector<uint8_t> corrupt = good;
  // Overwrite the middle of the entropy-coded data with marker bytes.
  for (size_t i = corrupt.size() / 2; i < corrupt.size() / 2 + 64; ++i) corrupt[i] = 0xFF;
  const std::vector<uint8_t> not_jpeg = {'P', 'N', 'G', 0, 1, 2, 3};
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"empty", {}},
      {"header only", {good.begin(), good.begin() + 20}},
      {"truncated halfway", {good.begin(), good.begin() + good.size() / 2}},
      {"last bytes missing", {good.begin(), good.end() - 2}},
      {"corrupt data", corrupt},
      {"not a JPEG", not_jpeg},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The image starts as a valid 4×4 picture, so isNull proves that a failed decode clears it
    // rather than leaving it untouched.
    QImage image(4, 4, QImage::Format_RGB888);
    std::string error;
    EXPECT_FALSE(DecodeJpeg(c.bytes, &image, &error));
    EXPECT_TRUE(image.isNull());
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace ririzuv
