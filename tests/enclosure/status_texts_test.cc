/*
 * Checks the text helpers that render enclosure values for display: mode and link-speed names,
 * sector counts as MB or GB, ATA disk text fields, and the firmware revision with the date code
 * and feature switches derived from it. Most tests sweep all 256 byte codes or a table of edge
 * cases, so any code not listed must give the fallback text.
 */
#include "enclosure/status_texts.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "enclosure/firmware_revision.h"

namespace ririzuv {
namespace {

// Only five codes have names. Every other byte, including 4 and 0xFF, gives "Undefine".
TEST(ModeNameTest, NamesEveryCode) {
  for (int code = 0; code < 256; ++code) {
    std::string_view expected = "Undefine";
    if (code == 0) expected = "Striping(RAID0)";
    if (code == 1) expected = "Mirroring(RAID1)";
    if (code == 2) expected = "NRAID";
    if (code == 3) expected = "JBOD";
    if (code == 0x3F) expected = "Bypass";
    EXPECT_EQ(ModeName(static_cast<uint8_t>(code)), expected) << code;
  }
}

TEST(LinkSpeedTextTest, OnlyThreeCodesHaveText) {
  const std::array<std::string_view, 4> known = {"", "1.5G", "3G", "6G"};
  for (int code = 0; code < 256; ++code) {
    EXPECT_EQ(LinkSpeedText(static_cast<uint8_t>(code)), code < 4 ? known[code] : "") << code;
  }
}

// Sectors are 512 bytes. Below 2^21 sectors (1 GiB) the text is sectors / 2048 MB, truncated, so
// 2000000 gives 976. From 2^21 up it is sectors >> 21 GB, so 1953525168 gives 931 and 2^40 - 1
// gives 524287.
TEST(CapacityTextTest, WholeGigabytesElseMegabytes) {
  struct Case {
    uint64_t sectors;
    std::string_view text;
  };
  for (const Case& c :
       {Case{0, "0 MB"}, Case{2047, "0 MB"}, Case{2048, "1 MB"}, Case{2000000, "976 MB"},
        Case{(1u << 21) - 1, "1023 MB"}, Case{1u << 21, "1 GB"}, Case{1953525168, "931 GB"},
        Case{(uint64_t{1} << 40) - 1, "524287 GB"}}) {
    EXPECT_EQ(CapacityText(c.sectors), c.text) << c.sectors;
  }
}

// A text field as the controller sends it: each byte pair swapped.
std::vector<uint8_t> Ata(std::string_view display) {
  std::vector<uint8_t> field(display.size());
  for (size_t i = 0; i < display.size(); ++i) field[i] = static_cast<uint8_t>(display[i ^ 1]);
  return field;
}

// Model text loses trailing spaces but is not trimmed below six characters. That floor only limits
// trimming, so "AB" cut short by a zero stays two characters. An all-zero serial is empty, because
// the first zero ends it.
TEST(DiskTextTest, SwapsPairsAndTrimsModelsToAtLeastSixCharacters) {
  struct Case {
    std::string field;  // in display order
    DiskTextKind kind;
    std::string_view text;
  };
  const std::string spaces40(40, ' ');
  const std::string model = "WDC WD10EZEX-00BN5A0" + std::string(20, ' ');
  const std::string zero_padded = std::string("ST1000  ") + std::string(32, '\0');
  const std::string inner_zero = std::string("AB\0D", 4) + std::string(36, ' ');
  const Case cases[] = {
      {spaces40, DiskTextKind::kModel, "      "},
      {model, DiskTextKind::kModel, "WDC WD10EZEX-00BN5A0"},
      {"AB" + std::string(38, ' '), DiskTextKind::kModel, "AB    "},
      {"SER 1   ", DiskTextKind::kSerial, "SER 1   "},  // serials are not trimmed
      {std::string(20, '\0'), DiskTextKind::kSerial, ""},
      // A zero ends the text; plain model trimming stops at it, caption trimming goes past it.
      {zero_padded, DiskTextKind::kModel, "ST1000  "},
      {zero_padded, DiskTextKind::kModelZerosAsSpaces, "ST1000"},
      {inner_zero, DiskTextKind::kModel, "AB"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DiskText(Ata(c.field), c.kind), c.text) << '"' << c.field << '"';
  }
}

// Places eight raw revision bytes at offset 46 of the identification image, where
// FirmwareRevisionText reads them.
std::array<uint8_t, 512> ImageWithRevision(std::array<uint8_t, 8> raw) {
  std::array<uint8_t, 512> image{};
  for (size_t i = 0; i < raw.size(); ++i) image[46 + i] = raw[i];
  return image;
}

// When all eight bytes are printable they are pair-swapped, so raw '0','1','1','0','6','2','1','.'
// reads "100126.1". In the second image the zero byte forces the fallback: the first three raw
// bytes 41 30 00 in uppercase hex, a point, then the low nibble 1 of the fourth byte 0x31. The
// event text is the six raw bytes 41 30 00 31 31 32 in hex.
TEST(FirmwareRevisionTest, PrintableBytesSwappedElseHexFallback) {
  EXPECT_EQ(FirmwareRevisionText(ImageWithRevision({'0', '1', '1', '0', '6', '2', '1', '.'})),
            "100126.1");
  const auto control = ImageWithRevision({0x41, 0x30, 0x00, 0x31, '1', '2', '3', '4'});
  EXPECT_EQ(FirmwareRevisionText(control), "413000.1");
  EXPECT_EQ(FirmwareRevisionEventText(control), "413000313132");
  // Only the low nibble of the fourth byte counts; one control byte anywhere selects the
  // fallback.
  EXPECT_EQ(FirmwareRevisionText(ImageWithRevision({0xAB, 0xCD, 0xEF, 0xF7, 'x', 'x', 'x', 0x1F})),
            "ABCDEF.7");
}

// A date code is the six leading digits read as a decimal number, so "090619.A" gives 90619. The
// seventh character must be a point; the eighth may be any character, as 'A' shows.
TEST(FirmwareDateCodeTest, SixDigitsThenAPoint) {
  struct Case {
    std::string_view text;
    std::optional<uint32_t> date;
  };
  for (const Case& c :
       {Case{"100126.1", 100126}, Case{"090619.A", 90619}, Case{"000000.0", 0},
        Case{"0A0126.1", std::nullopt}, Case{"1001261.", std::nullopt},
        Case{"10012.61", std::nullopt}, Case{"100126", std::nullopt}, Case{"", std::nullopt}}) {
    EXPECT_EQ(FirmwareDateCode(c.text), c.date) << c.text;
  }
}

// Without the hybrid flag, scan display needs a date code of at least 090619 and the fan panel
// needs at least 100126; text with no date code turns both off. In these cases the hybrid flag
// turns the fan panel on and scan display off, with or without a date code.
TEST(FirmwareDateCodeTest, SwitchesByDateAndHybridFlag) {
  struct Case {
    std::string_view text;
    bool hybrid;
    bool scan;
    bool fan;
  };
  for (const Case& c : {Case{"090618.9", false, false, false}, Case{"090619.0", false, true, false},
                        Case{"100125.F", false, true, false}, Case{"100126.0", false, true, true},
                        Case{"V2.0 ABC", false, false, false}, Case{"V2.0 ABC", true, false, true},
                        Case{"090618.9", true, false, true}}) {
    const FirmwareSwitches s = FirmwareSwitchesOf(c.text, c.hybrid);
    EXPECT_EQ(s.scan_display, c.scan) << c.text << " " << c.hybrid;
    EXPECT_EQ(s.fan_panel, c.fan) << c.text << " " << c.hybrid;
  }
}

}  // namespace
}  // namespace ririzuv
