// Arbitrary command lines for ririzuvctl: the input's NUL bytes separate the arguments. The
// parser must answer every one with options or a reason, never crash or throw; the commands
// that need no enclosure (mail, log) then run on a fixed private settings key and log folder,
// the way a user's shell would start them.
//
// Besides memory errors and exceptions, these must hold for any input:
// - exactly one of options and error is set; accepted options are within their ranges;
// - a command ends with one of its documented exit codes, and --json output is valid JSON;
// - a refused command line changes no stored setting; a value `mail set` took is shown as given.
#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "cli/commands.h"
#include "eventlog/event_log.h"
#include "mail/notification_settings.h"
#include "mail/password_block.h"
#include "mail/startup_settings.h"
#include "platform/folders.h"
#include "platform/settings_store.h"
#include "platform/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace ririzuv;

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The private folders and the settings key every input starts from.
struct Home {
  Home() {
    setenv("RIRIZUV_HOME", (temp.path() / "program").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (temp.path() / "config").c_str(), 1);
    {
      SettingsStore store;
      settings_file = store.KeyFile(kSettingsKey);
      Check(store.CreateKey(kSettingsKey));
      Check(store.WriteString(kSettingsKey, "Port", "25"));
      Check(store.WriteString(kSettingsKey, "SMTP", "mail.example.org"));
      Check(store.WriteString(kSettingsKey, "Addr", "raid@example.org"));
      Check(store.WriteString(kSettingsKey, "UserID", "raid"));
      Check(store.WriteInteger(kSettingsKey, "EMailSend", 0));
      Check(store.WriteInteger(kSettingsKey, "ToAddrCount", 2));
      Check(store.WriteString(kSettingsKey, "ToAddr_00", "one@example.org"));
      Check(store.WriteString(kSettingsKey, "ToAddr_01", "two@example.org"));
      Check(store.WriteBinary(kSettingsKey, "ProductID",
                              mail::EncodePasswordBlock("secret", 0x5C, true)));
    }
    settings = ReadFile(settings_file);
    // One day's log in both the real and the virtual log folder, with device bytes in it.
    const std::string log =
        "Disk \xE9t\xE9 removed. 12/01/2026 10:00:00\r\nD0 New Device was found. 2026/12/01 "
        "10:00:05\r\n\x01\x7F\xFF\r\n";
    for (bool virtual_session : {false, true}) {
      const fs::path folder = eventlog::LogFolder(ProgramFolder(), virtual_session);
      fs::create_directories(folder);
      std::ofstream(folder / "261201.log", std::ios::binary) << log;
    }
  }

  void ResetSettings() const {
    std::ofstream(settings_file, std::ios::binary | std::ios::trunc) << settings;
    std::error_code ec;
    fs::remove(fs::path(settings_file.string() + ".damaged"), ec);
  }

  testing::TempFolder temp;
  fs::path settings_file;
  std::string settings;
};

const Home& TheHome() {
  static const Home home;
  return home;
}

bool Has(const std::vector<std::string>& args, const char* word) {
  for (const std::string& a : args)
    if (a == word) return true;
  return false;
}

// Every line a --json run writes must parse, strictly (invalid UTF-8 throws).
void CheckJsonLines(const std::string& out) {
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty()) continue;
    try {
      (void)nlohmann::json::parse(line);
    } catch (const nlohmann::json::exception&) {
      __builtin_trap();
    }
  }
}

// What `mail set` and `mail recipients add` took is what `mail show` then reports.
void CheckStored(const cli::CliOptions& o) {
  cli::CliOptions show = o;
  show.args = {"show"};
  show.json = true;
  std::ostringstream out, err;
  Check(cli::RunMail(show, out, err) == cli::kExitOk);
  nlohmann::json j;
  try {
    j = nlohmann::json::parse(out.str());
  } catch (const nlohmann::json::exception&) {
    __builtin_trap();
  }
  const std::string& value = o.args[2];
  if (o.args[0] == "recipients" && o.args[1] == "add") {
    const auto& list = j["recipients"];
    Check(std::find(list.begin(), list.end(), value) != list.end());
  }
  if (o.args[0] == "set") {
    for (const char* field : {"Port", "SMTP", "UserName", "Addr", "TimeOut", "UserID"}) {
      if (o.args[1] == field) Check(j[field] == value);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Home& home = TheHome();
  std::vector<std::string> argv(1);
  for (size_t i = 0; i < size && argv.size() <= 32; ++i) {
    if (data[i] == 0) {
      argv.emplace_back();
    } else {
      argv.back() += static_cast<char>(data[i]);
    }
  }
  if (size == 0) argv.clear();

  const cli::ParseResult parsed = cli::ParseCliOptions(argv);
  Check(parsed.options.has_value() == parsed.error.empty());
  if (!parsed.options) return 0;
  const cli::CliOptions& o = *parsed.options;
  Check(!o.command.empty());
  Check(o.product_kind >= 0 && o.product_kind <= 255);
  Check(!o.drive || (*o.drive >= 0 && *o.drive <= 9));
  Check(!o.disk || ((*o.disk == 1 || *o.disk == 2) && o.command == "smart"));
  Check(!o.for_seconds || (*o.for_seconds >= 0 && *o.for_seconds <= 365.0 * 24 * 3600));

  std::ostringstream out, err;
  int code = -1;
  if (o.command == "mail") {
    // `mail test` would go out to the network, and `set Password -` reads standard input.
    const bool test = !o.args.empty() && o.args[0] == "test";
    const bool from_stdin = o.args.size() == 3 && o.args[1] == "Password" && o.args[2] == "-";
    if (test || from_stdin) return 0;
    home.ResetSettings();
    code = cli::RunMail(o, out, err);
    Check(code == cli::kExitOk || code == cli::kExitFailure || code == cli::kExitUsage);
    if (code != cli::kExitOk) Check(ReadFile(home.settings_file) == home.settings);
    if (code == cli::kExitOk && o.args.size() == 3) CheckStored(o);
  } else if (o.command == "log" && !Has(o.args, "--follow") && !Has(o.args, "-f")) {
    code = cli::RunLog(o, out, err);
    Check(code == cli::kExitOk || code == cli::kExitFailure || code == cli::kExitUsage);
  } else {
    return 0;
  }
  Check(code == cli::kExitOk || !err.str().empty());
  if (o.json && code == cli::kExitOk) CheckJsonLines(out.str());
  return 0;
}
