// What goes into an alert mail and the test mail: subject "[" + title + " Message] ..." and a
// body of the event description, the system information block and the event's own contents.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "mail/notification_settings.h"

namespace ririzuv::mail {

struct PendingMail {
  std::vector<std::string> subject;  // the first line is the subject
  std::vector<std::string> body;
};

// `event` is MailEventNumber (1..4); other numbers compose no contents and an empty subject text.
[[nodiscard]] PendingMail ComposeAlertMail(const NotificationSettings& settings, int event,
                                           const std::vector<std::string>& description,
                                           const std::vector<std::string>& system_information,
                                           std::string_view title);

[[nodiscard]] PendingMail ComposeTestMail(const std::vector<std::string>& system_information,
                                          std::string_view title);

}  // namespace ririzuv::mail
