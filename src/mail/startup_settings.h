// The notification settings as the program finds them at start-up: an existing key gets the
// values later versions rely on ("UserID" from the address, "EMailSend" = 0) written when they
// are missing; without the key the defaults apply.
#pragma once

#include <string>

#include "platform/settings_store.h"

namespace ririzuv {

inline constexpr char kSettingsKey[] = "SOFTWARE\\RI_RIRE_ZEV";

struct StartupSettings {
  bool settings_exist = false;      // the key was there (the e-mail page reads it)
  bool reload_requested = false;    // the mail worker should load the values
  std::string default_text_folder;  // where the per-event text files go without a key
  std::string error;                // a damaged or unwritable key, for the user
};

StartupSettings RepairNotificationSettings(SettingsStore& store);

}  // namespace ririzuv
