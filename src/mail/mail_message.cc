/*
 * Turns an OutgoingMail into the text sent after DATA and makes its Message-ID. One charset is
 * chosen once, from the sender name, subject and body, and it serves both the header encoded words
 * and the Content-Type. Line breaks are removed from header texts and turned into CRLF in the
 * body.
 */
#include "mail/mail_message.h"

#include <ctime>

#include "platform/utf8.h"

namespace ririzuv::mail {
namespace {

bool IsAscii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// Drops CR and LF wherever they stand, so a header value stays on one line.
std::string OneLine(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != '\r' && c != '\n') out += c;
  return out;
}

// Standard base64 with padding: every 3 bytes give 4 characters, and a tail of 1 or 2 bytes gives
// 4 characters ending in "==" or "=". So 5 bytes come out as 8 characters.
std::string Base64(std::string_view data) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  for (; i + 2 < data.size(); i += 3) {
    const uint32_t v = static_cast<unsigned char>(data[i]) << 16 |
                       static_cast<unsigned char>(data[i + 1]) << 8 |
                       static_cast<unsigned char>(data[i + 2]);
    out += kAlphabet[v >> 18 & 63];
    out += kAlphabet[v >> 12 & 63];
    out += kAlphabet[v >> 6 & 63];
    out += kAlphabet[v & 63];
  }
  if (i < data.size()) {
    uint32_t v = static_cast<unsigned char>(data[i]) << 16;
    if (i + 1 < data.size()) v |= static_cast<unsigned char>(data[i + 1]) << 8;
    out += kAlphabet[v >> 18 & 63];
    out += kAlphabet[v >> 12 & 63];
    out += i + 1 < data.size() ? kAlphabet[v >> 6 & 63] : '=';
    out += '=';
  }
  return out;
}

// A header text as it may stand in a header: plain when ASCII, else an encoded word.
std::string HeaderText(std::string_view text, std::string_view charset) {
  const std::string line = OneLine(text);
  if (IsAscii(line)) return line;
  return "=?" + std::string(charset) + "?B?" + Base64(line) + "?=";
}

std::string DisplayName(std::string_view name, std::string_view charset) {
  const std::string line = OneLine(name);
  // An ASCII name is quoted, with a backslash put before each quote mark and backslash; any other
  // name goes out as an encoded word without quotes.
  if (!IsAscii(line)) return HeaderText(line, charset);
  std::string quoted = "\"";
  for (char c : line) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

std::string DateText(std::chrono::system_clock::time_point now) {
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  // Always UTC, matching the fixed +0000 offset in the format.
  gmtime_r(&t, &tm);
  char text[64];
  std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S +0000", &tm);
  return text;
}

}  // namespace

bool IsSafeAddress(std::string_view address) {
  if (address.empty()) return false;
  for (char c : address) {
    const auto u = static_cast<unsigned char>(c);
    // Rejects control characters, DEL and angle brackets, which could end the address or the
    // command line early.
    if (u < 0x20 || u == 0x7F || c == '<' || c == '>') return false;
  }
  return true;
}

std::string MakeMessageId(std::string_view sender_address,
                          std::chrono::system_clock::time_point now, unsigned sequence) {
  std::string domain;
  const size_t at = sender_address.rfind('@');
  if (at != std::string_view::npos) domain = OneLine(sender_address.substr(at + 1));
  for (char& c : domain)
    if (c == '<' || c == '>' || c == ' ') c = '-';
  if (domain.empty()) domain = "localhost";
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  return "<" + std::to_string(seconds) + "." + std::to_string(sequence) + ".ririzuv@" + domain +
         ">";
}

std::string FormatMessage(const OutgoingMail& mail, std::chrono::system_clock::time_point now,
                          std::string_view message_id) {
  // The recipients and the sender address are not part of this check, so they never switch the
  // charset.
  std::string all = mail.sender_name + mail.subject;
  for (const auto& line : mail.body) all += line;
  const std::string_view charset = IsUtf8(all) ? "UTF-8" : "ISO-8859-1";

  std::string text;
  auto header = [&](std::string_view name, const std::string& value) {
    text.append(name).append(": ").append(value).append("\r\n");
  };
  const std::string address = "<" + OneLine(mail.sender_address) + ">";
  // Without a name the From header is just the bracketed address.
  header("From", mail.sender_name.empty() ? address
                                          : DisplayName(mail.sender_name, charset) + " " + address);
  std::string to;
  for (const auto& r : mail.recipients) to += (to.empty() ? "" : ", ") + OneLine(r);
  header("To", to);
  header("Subject", HeaderText(mail.subject, charset));
  header("Date", DateText(now));
  header("Message-ID", std::string(message_id));
  header("MIME-Version", "1.0");
  header("Content-Type", "text/plain; charset=" + std::string(charset));
  header("Content-Transfer-Encoding", "8bit");
  text += "\r\n";
  // CRLF, a lone LF and a lone CR each end a line. A bare CR left in the data would let a text
  // (an event file, a device's model name) form "<CR>.<CR><LF>", which some servers take as the
  // end of the data, and strict servers refuse the mail for it.
  for (const std::string& entry : mail.body) {
    size_t start = 0;
    while (true) {
      // An entry "x\n" gives "x" and then an empty line, and an empty entry still gives one CRLF.
      const size_t end = entry.find_first_of("\r\n", start);
      text.append(entry, start, end == std::string::npos ? std::string::npos : end - start);
      text += "\r\n";
      if (end == std::string::npos) break;
      // A CR directly followed by LF counts as one break, so "a\r\nb\rc" gives three lines.
      start = end + (entry.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
  }
  return text;
}

}  // namespace ririzuv::mail
