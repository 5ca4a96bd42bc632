/*
 * Maps each JSON pointer in a text to the line where its key or array element starts, and records
 * the first duplicated key. It does this in one tolerant pass that steps over malformed input
 * instead of rejecting it. The constructor drives the recursive Value walk, which keeps pos_ and
 * line_ in step through SkipSpace and ReadString. LineOf then answers for a pointer, or for its
 * nearest indexed ancestor.
 */
#include "virtual_enclosure/json_line_index.h"

#include "platform/utf8.h"

#include <cstdint>
#include <set>

namespace ririzuv::virtual_enclosure {
namespace {

// Value stops descending past this depth, which bounds the recursion.
constexpr int kMaxDepth = 64;

// A non-hex character still shifts in a zero digit instead of failing, so "1G" gives 0x10.
int HexValue(std::string_view digits) {
  int value = 0;
  for (char c : digits) {
    value <<= 4;
    if (c >= '0' && c <= '9') {
      value |= c - '0';
    } else if (c >= 'a' && c <= 'f') {
      value |= c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      value |= c - 'A' + 10;
    }
  }
  return value;
}

}  // namespace

JsonLineIndex::JsonLineIndex(std::string_view text) : text_(text) {
  SkipSpace();
  // The empty pointer names the whole document, at the line of its first non-space character.
  lines_[""] = line_;
  Value("", 0);
}

int JsonLineIndex::LineAtOffset(std::string_view text, size_t offset) {
  int line = 1;
  // Lines are 1-based, and an offset past the end counts every newline in the text.
  for (size_t i = 0; i < offset && i < text.size(); ++i) line += text[i] == '\n';
  return line;
}

// Escapes as JSON pointer segments do, "~" before "/", so the key "a/b" becomes "a~1b".
std::string JsonLineIndex::Escape(std::string_view key) {
  std::string out;
  for (char c : key) {
    if (c == '~') {
      out += "~0";
    } else if (c == '/') {
      out += "~1";
    } else {
      out += c;
    }
  }
  return out;
}

// Cuts one segment at a time until a pointer is found. For example, an unindexed "/a/b/3" tries
// "/a/b", then "/a", then "", which the constructor always indexes.
int JsonLineIndex::LineOf(std::string pointer) const {
  while (true) {
    if (auto it = lines_.find(pointer); it != lines_.end()) return it->second;
    if (pointer.empty()) return 0;
    pointer.erase(pointer.rfind('/'));
  }
}

void JsonLineIndex::SkipSpace() {
  while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\r' ||
                                 text_[pos_] == '\n')) {
    line_ += text_[pos_] == '\n';
    ++pos_;
  }
}

std::string JsonLineIndex::ReadString() {
  std::string out;
  // An unterminated string leaves pos_ past the end, and every later reader checks pos_ against
  // the size.
  ++pos_;  // opening quote
  while (pos_ < text_.size() && text_[pos_] != '"') {
    if (text_[pos_] == '\\' && pos_ + 1 < text_.size()) {
      ++pos_;
      AppendEscape(out);
    } else {
      out += text_[pos_];
    }
    ++pos_;
  }
  ++pos_;  // closing quote
  return out;
}

// One escape after its backslash, decoded the way the JSON parser decodes it, so that two keys
// compare equal here exactly when they are equal to the parser ("\u0061" is "a").
void JsonLineIndex::AppendEscape(std::string& out) {
  const char c = text_[pos_];
  switch (c) {
    case 'n':
      out += '\n';
      return;
    case 't':
      out += '\t';
      return;
    case 'r':
      out += '\r';
      return;
    case 'b':
      out += '\b';
      return;
    case 'f':
      out += '\f';
      return;
    case 'u':
      break;
    default:
      out += c;
      return;
  }
  if (pos_ + 4 >= text_.size()) return;
  uint32_t code = HexValue(text_.substr(pos_ + 1, 4));
  pos_ += 4;
  if (code >= 0xD800 && code < 0xDC00 && pos_ + 6 < text_.size() && text_[pos_ + 1] == '\\' &&
      text_[pos_ + 2] == 'u') {
    const uint32_t low = HexValue(text_.substr(pos_ + 3, 4));
    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    pos_ += 6;
  }
  AppendUtf8(out, code);
}

void JsonLineIndex::Value(const std::string& pointer, int depth) {
  if (pos_ >= text_.size() || depth > kMaxDepth) return;
  const char c = text_[pos_];
  if (c == '{') {
    ++pos_;
    std::set<std::string> keys;
    while (true) {
      SkipSpace();
      if (pos_ >= text_.size() || text_[pos_] != '"') break;
      // The line is taken before the key is read, so it is the line of the key itself.
      const int key_line = line_;
      const std::string child = pointer + "/" + Escape(ReadString());
      // A repeated key keeps the line of its first occurrence and only the first duplicate in the
      // document is remembered, but its value is still walked.
      if (!keys.insert(child).second) {
        if (duplicate_pointer_.empty()) {
          duplicate_pointer_ = child;
          duplicate_line_ = key_line;
        }
      } else {
        lines_[child] = key_line;
      }
      SkipSpace();
      // A missing ':' or ',' is tolerated, not reported.
      if (pos_ < text_.size() && text_[pos_] == ':') ++pos_;
      SkipSpace();
      Value(child, depth + 1);
      SkipSpace();
      if (pos_ < text_.size() && text_[pos_] == ',') ++pos_;
    }
    if (pos_ < text_.size()) ++pos_;  // '}'
  } else if (c == '[') {
    ++pos_;
    for (size_t i = 0;; ++i) {
      SkipSpace();
      if (pos_ >= text_.size() || text_[pos_] == ']') break;
      const std::string child = pointer + "/" + std::to_string(i);
      // An element's line is where its value starts, after any whitespace.
      lines_[child] = line_;
      const size_t before = pos_;
      Value(child, depth + 1);
      SkipSpace();
      if (pos_ < text_.size() && text_[pos_] == ',') ++pos_;
      // Without this check, an element that consumes nothing would repeat forever with rising
      // indexes.
      if (pos_ == before) break;  // not JSON after all
    }
    if (pos_ < text_.size()) ++pos_;  // ']'
  } else if (c == '"') {
    ReadString();
  } else {
    // Numbers, literals and any other bare words are skipped up to the next delimiter or
    // whitespace, without being checked.
    while (pos_ < text_.size() && text_[pos_] != ',' && text_[pos_] != '}' && text_[pos_] != ']' &&
           text_[pos_] != ' ' && text_[pos_] != '\n' && text_[pos_] != '\r' &&
           text_[pos_] != '\t') {
      ++pos_;
    }
  }
}

}  // namespace ririzuv::virtual_enclosure
