// Where each element of a JSON text starts, by JSON pointer, so a scenario error can name the
// line of the offending key. Runs over text the JSON parser has already accepted.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

namespace ririzuv::virtual_enclosure {

class JsonLineIndex {
 public:
  explicit JsonLineIndex(std::string_view text);

  // 1-based line of the key of an object member, or of the start of an array element or of the
  // root; the nearest indexed ancestor's line when `pointer` is not indexed; 0 for nothing.
  int LineOf(std::string pointer) const;

  // The first key that appears twice in one object, as its pointer and the line of its second
  // appearance; an empty pointer when every key is unique. The JSON library keeps the last of
  // the two silently, which would hide a bad first value.
  const std::string& duplicate_pointer() const { return duplicate_pointer_; }
  int duplicate_line() const { return duplicate_line_; }

  // 1-based line of the byte at `offset`.
  static int LineAtOffset(std::string_view text, size_t offset);
  // A key as one JSON pointer reference token ("~" and "/" escaped).
  static std::string Escape(std::string_view key);

 private:
  void SkipSpace();
  std::string ReadString();
  void AppendEscape(std::string& out);
  void Value(const std::string& pointer, int depth);

  std::string_view text_;
  size_t pos_ = 0;
  int line_ = 1;
  std::map<std::string, int> lines_;
  std::string duplicate_pointer_;
  int duplicate_line_ = 0;
};

}  // namespace ririzuv::virtual_enclosure
