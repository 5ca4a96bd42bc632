// Where the product keeps its files: the program folder (logs, SMART dumps), the settings
// folder (settings, default e-mail text folder) and the per-user runtime folder (locks).
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace ririzuv {

// Looks up an environment variable; nullopt when unset. Tests pass a map in its place.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;
EnvLookup ProcessEnvironment();

// $RIRIZUV_HOME, else $XDG_STATE_HOME/ririzuv, else ~/.local/state/ririzuv. Created (0700) on
// demand; the path is returned even when it cannot be created, and the first write says why.
std::filesystem::path ProgramFolder();
// $XDG_CONFIG_HOME/ririzuv, else ~/.config/ririzuv. Not created here: the settings store
// creates it when it first writes.
std::filesystem::path SettingsFolder();
// $XDG_RUNTIME_DIR, else /tmp/ririzuv-<uid>. Not created here.
std::filesystem::path RuntimeFolder();

// The rules above, without touching the disk. XDG variables that are empty or relative are
// ignored, as the XDG rules ask.
std::filesystem::path ProgramFolderFrom(const EnvLookup& env);
std::filesystem::path SettingsFolderFrom(const EnvLookup& env);
std::filesystem::path RuntimeFolderFrom(const EnvLookup& env);

}  // namespace ririzuv
