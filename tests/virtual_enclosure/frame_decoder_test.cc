/*
 * Tests the decoder that turns a stream of single LBAs into command frames. Feed hands LBAs to
 * Observe one at a time, and Separated inserts lba::kSeparator between equal neighbours, as a host
 * must. The cases cover a hand-written identification query, a long frame with a payload, repeated
 * reads, CRC failure, abandonment by a stray LBA or a new preamble, and how strict the preamble
 * is.
 */
#include "virtual_enclosure/frame_decoder.h"

#include <gtest/gtest.h>

#include <vector>

#include "device/sector_command_frame.h"

namespace ririzuv::virtual_enclosure {
namespace {

// Only the event of the final LBA is returned, so a frame completed earlier in the list would not
// show here.
DecodeEvent Feed(FrameDecoder& d, const std::vector<uint32_t>& lbas) {
  DecodeEvent last = DecodeEvent::kNone;
  for (uint32_t lba : lbas) last = d.Observe(lba);
  return last;
}

std::vector<uint32_t> Separated(const std::vector<uint32_t>& lbas) {
  std::vector<uint32_t> out;
  for (uint32_t lba : lbas) {
    if (!out.empty() && out.back() == lba) out.push_back(lba::kSeparator);
    out.push_back(lba);
  }
  return out;
}

// The identification query written out by hand, independently of any frame builder.
const std::vector<uint32_t> kIdentifyQuery = {67,  113, 167, 223, 256,  260,  495,  511,
                                              528, 719, 735, 751, 1051, 1247, 1080, 1070};

TEST(FrameDecoderTest, DecodesTheIdentificationQueryFromItsLbas) {
  FrameDecoder d;
  ASSERT_EQ(Feed(d, kIdentifyQuery), DecodeEvent::kFrameComplete);
  const DecodedFrame& f = *d.LastFrame();
  EXPECT_TRUE(f.crc_ok);
  EXPECT_FALSE(f.long_frame());
  EXPECT_EQ(f.header(), (std::array<uint8_t, 4>{0x00, 0x04, 0xEF, 0xFF}));
  EXPECT_EQ(f.command(), (std::array<uint8_t, 4>{0x10, 0xCF, 0xDF, 0xEF}));
}

TEST(FrameDecoderTest, LongFrameCarriesItsPayloadThroughSeparators) {
  std::array<uint8_t, 128> payload{};  // mostly zeros: many equal neighbours
  payload[0] = 0x27;
  payload[5] = 0x4F;
  payload[127] = 0xAA;
  const auto frame = BuildLongFrame(kLongHeader, {0x25, 0x01, 0x00, 0x20}, payload);
  FrameDecoder d;
  ASSERT_EQ(Feed(d, Separated(FrameLbas(frame))), DecodeEvent::kFrameComplete);
  EXPECT_TRUE(d.LastFrame()->crc_ok);
  EXPECT_TRUE(d.LastFrame()->long_frame());
  EXPECT_EQ(d.LastFrame()->payload(), std::vector<uint8_t>(payload.begin(), payload.end()));
}

TEST(FrameDecoderTest, RepeatedReadWithoutSeparatorCountsOnce) {
  // A re-read of a distinct element is harmless...
  std::vector<uint32_t> reread = kIdentifyQuery;
  // Duplicating element 4 right after itself reads the same LBA twice in a row. The decoder counts
  // it once and the CRC still matches.
  reread.insert(reread.begin() + 5, reread[4]);
  FrameDecoder d;
  ASSERT_EQ(Feed(d, reread), DecodeEvent::kFrameComplete);
  EXPECT_TRUE(d.LastFrame()->crc_ok);

  // ...but two equal elements without the separator lose one, and no frame completes: the flash
  // read at address 0 has command bytes 20 01 00 00.
  FrameDecoder forgetful;
  const auto lbas = FrameLbas(BuildShortFrame(kShortQueryHeader, {0x20, 0x01, 0x00, 0x00}));
  Feed(forgetful, lbas);
  EXPECT_FALSE(forgetful.LastFrame().has_value());
  FrameDecoder careful;
  EXPECT_EQ(Feed(careful, Separated(lbas)), DecodeEvent::kFrameComplete);
  EXPECT_TRUE(careful.LastFrame()->crc_ok);
}

TEST(FrameDecoderTest, WrongCrcIsReportedAsSuch) {
  std::vector<uint32_t> lbas = kIdentifyQuery;
  lbas.back() ^= 1;
  FrameDecoder d;
  ASSERT_EQ(Feed(d, lbas), DecodeEvent::kFrameComplete);
  EXPECT_FALSE(d.LastFrame()->crc_ok);
}

// After 9 of the 16 LBAs the decoder is mid-frame, and 17 is not the expected next element. Later,
// 67 arriving mid-frame abandons that frame but also counts as the first preamble LBA, which is
// why feeding from index 1 completes a new frame.
TEST(FrameDecoderTest, UnexpectedLbaAbandonsAndAPreambleStartsOver) {
  FrameDecoder d;
  const std::vector<uint32_t> half(kIdentifyQuery.begin(), kIdentifyQuery.begin() + 9);
  Feed(d, half);
  EXPECT_TRUE(d.InFrame());
  EXPECT_EQ(d.Observe(17), DecodeEvent::kFrameAbandoned);
  EXPECT_FALSE(d.InFrame());
  // A new preamble cutting into a half-sent frame abandons it and is itself recognised.
  Feed(d, half);
  EXPECT_EQ(d.Observe(67), DecodeEvent::kFrameAbandoned);
  const std::vector<uint32_t> rest(kIdentifyQuery.begin() + 1, kIdentifyQuery.end());
  EXPECT_EQ(Feed(d, rest), DecodeEvent::kFrameComplete);
  EXPECT_TRUE(d.LastFrame()->crc_ok);
}

// 67, 113, 223 skips 167, so nothing starts. A stray 0 before the preamble and a separator inside
// it do not stop 67, 113, 167, 223 from starting a frame.
TEST(FrameDecoderTest, PreambleMustBeCompleteAndInOrder) {
  FrameDecoder d;
  EXPECT_EQ(Feed(d, {67, 113, 223, 256}), DecodeEvent::kNone);
  EXPECT_FALSE(d.InFrame());
  EXPECT_EQ(Feed(d, {0, 67, lba::kSeparator, 113, 167, 223}), DecodeEvent::kFrameStarted);
  EXPECT_TRUE(d.InFrame());
}

}  // namespace
}  // namespace ririzuv::virtual_enclosure
