/*
 * Builds the subject and body lines of an alert mail or the test mail; MailSender takes the first
 * subject line and the body lines as they are.
 */
#include "mail/mail_composer.h"

namespace ririzuv::mail {

PendingMail ComposeAlertMail(const NotificationSettings& settings, int event,
                             const std::vector<std::string>& description,
                             const std::vector<std::string>& system_information,
                             std::string_view title) {
  PendingMail mail;
  // Events are numbered from 1, so event 2 reads settings.events[1]; with title "X" and subject
  // line "Disk" the subject becomes "[X Message] Disk".
  const bool known = event >= 1 && event <= kEventCount;
  mail.body = description;
  mail.body.insert(mail.body.end(), system_information.begin(), system_information.end());
  std::string subject = "[" + std::string(title) + " Message] ";
  if (known) {
    const EventTexts& texts = settings.events[event - 1];
    mail.body.insert(mail.body.end(), texts.contents.begin(), texts.contents.end());
    // Only the first subject line is used; an empty list leaves the bare prefix.
    if (!texts.subject.empty()) subject += texts.subject.front();
  }
  mail.subject.push_back(std::move(subject));
  return mail;
}

PendingMail ComposeTestMail(const std::vector<std::string>& system_information,
                            std::string_view title) {
  PendingMail mail;
  mail.body.push_back("[" + std::string(title) + "] E-Mail test!");
  mail.body.insert(mail.body.end(), system_information.begin(), system_information.end());
  mail.subject.push_back("[" + std::string(title) + " Message] Mail Test ");
  return mail;
}

}  // namespace ririzuv::mail
