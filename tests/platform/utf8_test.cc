#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace ririzuv {
namespace {

TEST(Utf8Test, DeviceBytesBecomeTheirOwnCodePoints) {
  EXPECT_EQ(Latin1ToUtf8(std::string("A\0\xE9\xFF", 4)), std::string("A\0\xC3\xA9\xC3\xBF", 6));
  EXPECT_TRUE(IsUtf8(Latin1ToUtf8("\x80\xFF")));
}

// The forms a strict JSON reader refuses are the ones that must count as not UTF-8.
TEST(Utf8Test, OnlyWellFormedSequencesAreUtf8) {
  struct Case {
    const char* bytes;
    bool utf8;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"", true},
           {"plain", true},
           {"\xC3\xA9", true},
           {"\xE2\x82\xAC", true},
           {"\xF0\x9F\x98\x80", true},
           {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF
           {"\xC3", false},              // cut short
           {"\xE2\x82", false},          // cut short
           {"\xC0\xAF", false},          // overlong
           {"\xE0\x80\xAF", false},      // overlong
           {"\xF0\x80\x80\xAF", false},  // overlong
           {"\xED\xA0\x80", false},      // surrogate
           {"\xF4\x90\x80\x80", false},  // past U+10FFFF
           {"\xFF", false},
           {"a\x80", false},
       }) {
    EXPECT_EQ(IsUtf8(c.bytes), c.utf8) << testing::PrintToString(std::string(c.bytes));
  }
}

}  // namespace
}  // namespace ririzuv
