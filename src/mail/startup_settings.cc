/*
 * Prepares the settings key at start-up. Without the key, only the default text folder and the
 * store's complaint are returned. With it, missing values are written and a reload is requested.
 */
#include "mail/startup_settings.h"

#include <algorithm>

namespace ririzuv {

StartupSettings RepairNotificationSettings(SettingsStore& store) {
  StartupSettings result;
  if (!store.KeyExists(kSettingsKey)) {
    result.default_text_folder = store.folder().string() + "/";
    result.error = store.TakeError();
    return result;
  }
  result.settings_exist = true;
  const auto names = store.ValueNames(kSettingsKey);
  auto has = [&](const char* name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  if (!has("UserID")) {
    const auto addr = store.ReadString(kSettingsKey, "Addr");
    const std::string address = addr.ok() ? addr.value : std::string();
    // UserID becomes the part of Addr before '@', or the whole address when it has no '@'.
    if (!store.WriteString(kSettingsKey, "UserID", address.substr(0, address.find('@')))) {
      result.error = store.TakeError();
    }
  }
  if (!has("EMailSend") && !store.WriteInteger(kSettingsKey, "EMailSend", 0)) {
    // A later failure's complaint replaces an earlier one in result.error.
    result.error = store.TakeError();
  }
  result.reload_requested = true;
  return result;
}

}  // namespace ririzuv
