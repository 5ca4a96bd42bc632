// One outgoing mail as the SMTP exchange needs it, and its wire form: headers (From with name
// and address, To, Subject, Date, Message-ID, MIME type) and CRLF-ended body lines.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace ririzuv::mail {

struct OutgoingMail {
  std::string sender_name;
  std::string sender_address;
  std::vector<std::string> recipients;  // RCPT TO order
  std::string subject;
  std::vector<std::string> body;  // entries may hold line breaks of their own
};

// The message text handed to DATA. Line breaks inside header texts are dropped (a subject or
// name must not be able to add headers); body line breaks (CRLF, LF or a lone CR) become CRLF. Texts that are not UTF-8
// are device bytes and go out as ISO-8859-1.
[[nodiscard]] std::string FormatMessage(const OutgoingMail& mail,
                                        std::chrono::system_clock::time_point now,
                                        std::string_view message_id);

// "<seconds.sequence@domain>", the domain taken from the sender's address.
[[nodiscard]] std::string MakeMessageId(std::string_view sender_address,
                                        std::chrono::system_clock::time_point now,
                                        unsigned sequence);

// True when `address` can stand inside "<...>" on an SMTP command line.
[[nodiscard]] bool IsSafeAddress(std::string_view address);

}  // namespace ririzuv::mail
