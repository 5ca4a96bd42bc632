/*
 * Picks the program's state, settings and runtime folders from environment variables, falling back
 * to paths under the user's home. The ...From functions take the lookup as a parameter, so any
 * environment can be passed in. ProgramFolder, SettingsFolder and RuntimeFolder use the process
 * environment, and of these only ProgramFolder creates its folder.
 */
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/folders.h"
#include "platform/private_files.h"

namespace ririzuv {
namespace {

namespace fs = std::filesystem;

std::optional<fs::path> AbsoluteVariable(const EnvLookup& env, const char* name) {
  std::optional<std::string> value = env(name);
  // A value that does not start with '/' counts as unset, so "state" or "" falls back as if the
  // variable were missing.
  if (!value || value->empty() || (*value)[0] != '/') return std::nullopt;
  return fs::path(*value);
}

fs::path HomeFolder(const EnvLookup& env) {
  // HOME is used as it stands, even if relative; the password database is asked only when HOME is
  // unset or empty.
  if (std::optional<std::string> home = env("HOME"); home && !home->empty()) return *home;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr) {
    return found->pw_dir;
  }
  // "/" is the last resort when neither HOME nor the password entry gives a home.
  return "/";
}

}  // namespace

EnvLookup ProcessEnvironment() {
  return [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

fs::path ProgramFolderFrom(const EnvLookup& env) {
  // Unlike the XDG variables, RIRIZUV_HOME need not be absolute, and it is used without a ririzuv
  // subfolder.
  if (std::optional<std::string> home = env("RIRIZUV_HOME"); home && !home->empty()) {
    return *home;
  }
  if (auto state = AbsoluteVariable(env, "XDG_STATE_HOME")) return *state / "ririzuv";
  return HomeFolder(env) / ".local/state/ririzuv";
}

fs::path SettingsFolderFrom(const EnvLookup& env) {
  if (auto config = AbsoluteVariable(env, "XDG_CONFIG_HOME")) return *config / "ririzuv";
  return HomeFolder(env) / ".config/ririzuv";
}

fs::path RuntimeFolderFrom(const EnvLookup& env) {
  // The runtime variable is used itself, not a subfolder of it; the fallback is per user, e.g.
  // /tmp/ririzuv-1000 for uid 1000.
  if (auto runtime = AbsoluteVariable(env, "XDG_RUNTIME_DIR")) return *runtime;
  return fs::path("/tmp") / ("ririzuv-" + std::to_string(getuid()));
}

fs::path ProgramFolder() {
  fs::path folder = ProgramFolderFrom(ProcessEnvironment());
  std::string ignored;
  (void)CreatePrivateFolder(folder, &ignored);
  return folder;
}

fs::path SettingsFolder() { return SettingsFolderFrom(ProcessEnvironment()); }

fs::path RuntimeFolder() { return RuntimeFolderFrom(ProcessEnvironment()); }

}  // namespace ririzuv
