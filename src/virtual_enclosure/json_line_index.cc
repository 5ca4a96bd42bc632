#include "virtual_enclosure/json_line_index.h"

namespace ririzuv::virtual_enclosure {
namespace {

constexpr int kMaxDepth = 64;

}  // namespace

JsonLineIndex::JsonLineIndex(std::string_view text) : text_(text) {
  SkipSpace();
  lines_[""] = line_;
  Value("", 0);
}

int JsonLineIndex::LineAtOffset(std::string_view text, size_t offset) {
  int line = 1;
  for (size_t i = 0; i < offset && i < text.size(); ++i) line += text[i] == '\n';
  return line;
}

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
  ++pos_;  // opening quote
  while (pos_ < text_.size() && text_[pos_] != '"') {
    if (text_[pos_] == '\\' && pos_ + 1 < text_.size()) {
      ++pos_;
      const char c = text_[pos_];
      out += c == 'n' ? '\n' : c == 't' ? '\t' : c;  // \uXXXX keys are not expected here
    } else {
      out += text_[pos_];
    }
    ++pos_;
  }
  ++pos_;  // closing quote
  return out;
}

void JsonLineIndex::Value(const std::string& pointer, int depth) {
  if (pos_ >= text_.size() || depth > kMaxDepth) return;
  const char c = text_[pos_];
  if (c == '{') {
    ++pos_;
    while (true) {
      SkipSpace();
      if (pos_ >= text_.size() || text_[pos_] != '"') break;
      const int key_line = line_;
      const std::string child = pointer + "/" + Escape(ReadString());
      lines_[child] = key_line;
      SkipSpace();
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
      lines_[child] = line_;
      const size_t before = pos_;
      Value(child, depth + 1);
      SkipSpace();
      if (pos_ < text_.size() && text_[pos_] == ',') ++pos_;
      if (pos_ == before) break;  // not JSON after all
    }
    if (pos_ < text_.size()) ++pos_;  // ']'
  } else if (c == '"') {
    ReadString();
  } else {
    while (pos_ < text_.size() && text_[pos_] != ',' && text_[pos_] != '}' && text_[pos_] != ']' &&
           text_[pos_] != ' ' && text_[pos_] != '\n' && text_[pos_] != '\r' &&
           text_[pos_] != '\t') {
      ++pos_;
    }
  }
}

}  // namespace ririzuv::virtual_enclosure
