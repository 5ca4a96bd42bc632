/*
 * Checks FormatMessage's header and body encoding and the address and message-id helpers. Line
 * breaks in texts cannot start new headers, non-ASCII subject bytes go out B-encoded as
 * ISO-8859-1, and each body line ends in CRLF. Addresses that could break an SMTP command line are
 * refused.
 */
#include "mail/mail_message.h"

#include <gtest/gtest.h>

namespace ririzuv::mail {
namespace {

// A fixed instant, so the Date header and the message id come out the same on each run.
const auto kNow = std::chrono::system_clock::time_point(std::chrono::seconds(1796083200));

TEST(MailMessageTest, HeadersCannotBeAddedThroughTexts) {
  // CR and LF are dropped from the name and subject, so the injected text runs on inside the one
  // Subject line.
  OutgoingMail mail{"Name\r\nBcc: x@y", "a@b", {"c@d"}, "Hi\r\nBcc: x@y", {"line"}};
  const std::string text = FormatMessage(mail, kNow, "<id@b>");
  EXPECT_EQ(text.find("\r\nBcc:"), std::string::npos) << text;
  EXPECT_NE(text.find("Subject: HiBcc: x@y\r\n"), std::string::npos);
  EXPECT_NE(text.find("Date: Tue, 01 Dec 2026 00:00:00 +0000\r\n"), std::string::npos);
}

TEST(MailMessageTest, DeviceBytesGoOutAsLatin1AndBodyBreaksAsCrlf) {
  OutgoingMail mail{"", "a@b", {"c@d"}, "Temp 50\xB0", {"\nfirst\r\nsecond", "."}};
  const std::string text = FormatMessage(mail, kNow, "<id@b>");
  EXPECT_NE(text.find("From: <a@b>\r\n"), std::string::npos);
  EXPECT_NE(text.find("charset=ISO-8859-1"), std::string::npos);
  EXPECT_NE(text.find("Subject: =?ISO-8859-1?B?VGVtcCA1MLA=?=\r\n"), std::string::npos);
  // The first line's leading "\n" becomes its own CRLF after the blank line that ends the headers.
  EXPECT_NE(text.find("\r\n\r\n\r\nfirst\r\nsecond\r\n.\r\n"), std::string::npos);
}

// A bare CR would reach the server inside the data; "\r.\r\n" ends the data for some servers.
TEST(MailMessageTest, LoneCarriageReturnsInTheBodyBecomeLineEnds) {
  OutgoingMail mail{"", "a@b", {"c@d"}, "s", {"x\r.\r\nMAIL FROM:<e@f>", "old\rmac\r", "\r\r\n"}};
  const std::string text = FormatMessage(mail, kNow, "<id@b>");
  const std::string body = text.substr(text.find("\r\n\r\n") + 4);
  EXPECT_EQ(body, "x\r\n.\r\nMAIL FROM:<e@f>\r\nold\r\nmac\r\n\r\n\r\n\r\n\r\n");
}

TEST(MailMessageTest, AddressesThatWouldBreakTheCommandLineAreRefused) {
  for (const char* bad : {"", "a@b>", "a@b\r\nDATA", "<a@b"}) EXPECT_FALSE(IsSafeAddress(bad));
  EXPECT_TRUE(IsSafeAddress("a@"));
  // The id joins the time in seconds, the counter and the part of the given address after "@".
  EXPECT_EQ(MakeMessageId("x@mail.example.org", kNow, 3),
            "<1796083200.3.ririzuv@mail.example.org>");
}

}  // namespace
}  // namespace ririzuv::mail
