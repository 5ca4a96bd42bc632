/*
 * Parses ririzuvctl's command line into CliOptions in a single pass. Options may come before or
 * after the command, and a value option takes either the --name=value form or the next word. Each
 * word that is not an option becomes the command if none has been read yet, and an argument
 * otherwise. Checks after the pass refuse unknown commands, stray arguments, a misplaced --disk
 * and --simulated-time combinations that cannot work. An error gives no options and a message;
 * success gives the options with an empty message.
 */
#include "cli/cli_options.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include "form/product_kind.h"

namespace ririzuv::cli {
namespace {

// Drives are the physical drives 0..9 the product scans.
constexpr unsigned long kLastDrive = 9;
// A year: far beyond any useful watch, far below where seconds overflow as nanoseconds.
constexpr double kMaxForSeconds = 365.0 * 24 * 3600;

}  // namespace

// The usage text states the same limits the parser enforces: drives 0 to 9, --disk 1 or 2, and the
// commands listed in kCommands.
const char kUsage[] =
    "usage: ririzuvctl [--virtual[=SCENARIO.json] [--simulated-time]] [--trace] [--json]\n"
    "                  [--drive N] [--product-kind=N] COMMAND\n"
    "\n"
    "commands:\n"
    "  detect                       list the enclosures found among drives 0..9\n"
    "  status                       array mode, member disks and rebuild progress\n"
    "  query SUB                    send controller query SUB (e.g. 0x10) and dump the reply\n"
    "  flash read ADDR LEN -o FILE  read LEN bytes of the controller's flash into FILE\n"
    "  firmware check FILE          load FILE and run every check an upgrade makes (exit 0:\n"
    "                               the upgrade would go ahead)\n"
    "  firmware upgrade FILE [--yes] [--backup OUT.bin]\n"
    "                               erase, program and verify the controller's flash with\n"
    "                               FILE; asks first on a terminal (--yes: no question);\n"
    "                               --backup saves the current flash to OUT.bin first, so a\n"
    "                               failed upgrade can be undone by upgrading with OUT.bin\n"
    "  monitor [--for SECONDS] [--stats]\n"
    "                               watch the enclosures until Ctrl-C (or SECONDS)\n"
    "  schedule                     the backup period, the time to the next backup and the\n"
    "                               four choices (the current one marked)\n"
    "  schedule set off|1|2|3       set the backup period by choice position, or by its\n"
    "                               caption (e.g. \"7 days\"); reports what the enclosure says\n"
    "  smart [--disk 1|2]           SMART attributes, rating, verdict and 4K line of the member\n"
    "                               disks (both unless --disk); exit status: 0 all Good, else\n"
    "                               the sum of 4 (a Warning verdict), 8 (an Error verdict) and\n"
    "                               1 (SMART could not be read)\n"
    "  smart dump                   write the SMART data and threshold blocks of the enclosure's\n"
    "                               two disks to dSMART0x.bin and sSMART0x.bin and print the "
    "paths\n"
    "  sysinfo                      print the system information text\n"
    "  mail show                    the notification settings (the password is never shown)\n"
    "  mail set FIELD VALUE         store one setting: Port, SMTP, UserName, Addr, TimeOut,\n"
    "                               UserID, Password (VALUE - reads it from standard input),\n"
    "                               Auth on|off, Security STARTTLS|SMTPS|None\n"
    "  mail recipients [add|remove ADDR]\n"
    "                               list, add or remove alert mail recipients (at most 10)\n"
    "  mail test                    send the test mail to the sender's own address\n"
    "  log [--date yymmdd] [--follow]\n"
    "                               print the day's event log (the virtual one with --virtual);\n"
    "                               --follow prints lines as they are written, until Ctrl-C\n"
    "                               (or --for SECONDS)\n"
    "\n"
    "options:\n"
    "  --virtual[=FILE]  use the built-in virtual enclosure (or a scenario file)\n"
    "  --simulated-time  with --virtual: run on a simulated clock that jumps to the next timer,\n"
    "                    worker wake-up or scenario event whenever nothing can run, so\n"
    "                    `monitor --for 3600` on a scenario takes seconds; the commands sent\n"
    "                    are those of a real-time run (not with --product-kind=0 monitor:\n"
    "                    alert mail goes out in real time)\n"
    "  --trace           write every transport command to standard error\n"
    "  --json            machine-readable output\n"
    "  --drive N         physical drive 0..9 of the enclosure (default: the first found)\n"
    "  --disk 1|2        member disk HDD1 or HDD2 (smart)\n"
    "  --product-kind=N  the family member to be (default 4; 0 is the one that mails alarms)\n"
    "\n"
    "monitor --json writes one JSON object per line for each event.\n"
    "exit codes: 0 done, 1 the device, the controller, the output or the mail server failed (or\n"
    "the mail settings could not be written, or the firmware file was refused: firmware check\n"
    "exits 1 when the upgrade would not go ahead), 2 the command line or the scenario file was\n"
    "wrong, 3 (schedule set) the enclosure still reports its old period after the refresh; smart\n"
    "adds 4 for a Warning verdict and 8 for an Error verdict (1 when SMART could not be read); log exits 1\n"
    "when there is no log file for that day.\n"
    "The monitor writes the event log, yymmdd.log, into the program folder ($RIRIZUV_HOME,\n"
    "else $XDG_STATE_HOME/ririzuv); a --virtual session into its virtual/ subfolder.\n";

std::string ProductTitleOf(int product_kind) {
  // Values above 255 wrap in the cast; for example, 260 becomes 4. The parser below never lets
  // such a value through.
  return ProductTitle(static_cast<uint8_t>(product_kind));
}

// Base 0 lets strtoul read decimal, 0x hex and leading-zero octal; for example, "0x10" gives 16
// and "010" gives 8.
std::optional<unsigned long> ParseNumber(const std::string& text) {
  if (text.empty()) return std::nullopt;
  // errno is cleared first because strtoul only sets it on failure, such as an out-of-range value
  // (ERANGE).
  errno = 0;
  char* end = nullptr;
  const unsigned long value = std::strtoul(text.c_str(), &end, 0);
  // strtoul accepts a leading minus and negates the result, so "-1" would otherwise come back as
  // the largest unsigned long; checking text[0] refuses it. A word with no digits, or with
  // trailing text such as "3x", is refused as well.
  if (errno != 0 || end == text.c_str() || *end != '\0' || text[0] == '-') return std::nullopt;
  return value;
}

ParseResult ParseCliOptions(const std::vector<std::string>& argv) {
  CliOptions o;
  // Every error path returns empty options together with the message.
  auto fail = [](std::string message) { return ParseResult{std::nullopt, std::move(message)}; };
  for (size_t i = 0; i < argv.size(); ++i) {
    const std::string& a = argv[i];
    // For "--drive=3" this yields "3". For a bare "--drive" it consumes the next word and advances
    // i, so the loop skips that word. When there is no next word it yields nullopt.
    auto value_of = [&](const std::string& name) -> std::optional<std::string> {
      if (a.rfind(name + "=", 0) == 0) return a.substr(name.size() + 1);
      if (i + 1 < argv.size()) return argv[++i];
      return std::nullopt;
    };
    if (a == "--virtual") {
      o.use_virtual = true;
    } else if (a.rfind("--virtual=", 0) == 0) {
      o.use_virtual = true;
      // 10 is the length of "--virtual=", so the scenario file name is everything after the equals
      // sign.
      o.scenario_file = a.substr(10);
      if (o.scenario_file.empty()) return fail("--virtual= needs a scenario file name");
    } else if (a == "--simulated-time") {
      o.simulated_time = true;
    } else if (a == "--trace") {
      o.trace = true;
    } else if (a == "--json") {
      o.json = true;
    } else if (a == "--drive" || a.rfind("--drive=", 0) == 0) {
      auto v = value_of("--drive");
      if (!v) return fail("--drive needs a drive number");
      auto n = ParseNumber(*v);
      if (!n || *n > kLastDrive) {
        return fail("--drive takes a drive number from 0 to " + std::to_string(kLastDrive) +
                    ", not '" + *v + "'");
      }
      o.drive = static_cast<int>(*n);
    } else if (a == "--disk" || a.rfind("--disk=", 0) == 0) {
      auto v = value_of("--disk");
      // Only the exact strings "1" and "2" are accepted; "01" or " 1" are refused.
      if (!v || (*v != "1" && *v != "2")) {
        return fail("--disk takes 1 (HDD1) or 2 (HDD2)" + (v ? ", not '" + *v + "'" : ""));
      }
      o.disk = *v == "1" ? 1 : 2;
    } else if (a == "--for" || a.rfind("--for=", 0) == 0) {
      auto v = value_of("--for");
      char* end = nullptr;
      // With no value, seconds is set to -1 so that it fails the range check below.
      const double seconds = v ? std::strtod(v->c_str(), &end) : -1;
      // NaN fails every comparison, so the range is checked the way round that refuses it.
      if (!v || v->empty() || *end != '\0' || !(seconds >= 0 && seconds <= kMaxForSeconds)) {
        return fail("--for takes a number of seconds from 0 to " +
                    std::to_string(static_cast<long>(kMaxForSeconds)));
      }
      o.for_seconds = seconds;
    } else if (a == "-o" || a.rfind("--output=", 0) == 0 || a == "--output") {
      // -o takes only the following word, never an attached "-o=FILE"; --output accepts both
      // forms.
      auto v = a == "-o" ? (i + 1 < argv.size() ? std::optional(argv[++i]) : std::nullopt)
                         : value_of("--output");
      if (!v || v->empty()) return fail("-o needs a file name");
      o.output_file = *v;
    } else if (a == "--product-kind" || a.rfind("--product-kind=", 0) == 0) {
      auto v = value_of("--product-kind");
      auto n = v ? ParseNumber(*v) : std::nullopt;
      // The ceiling of 255 keeps the kind within the uint8_t that ProductTitleOf casts to.
      if (!n || *n > 255) return fail("--product-kind takes a number from 0 to 255");
      o.product_kind = static_cast<int>(*n);
    } else if (a == "--yes" || a == "-y") {
      o.yes = true;
    } else if (a == "--backup" || a.rfind("--backup=", 0) == 0) {
      auto v = value_of("--backup");
      if (!v || v->empty()) return fail("--backup needs a file name");
      o.backup_file = *v;
    } else if (o.command == "log" &&
               (a == "--follow" || a == "-f" || a == "--date" || a.rfind("--date=", 0) == 0)) {
      o.args.push_back(a);
      if (a == "--date" && i + 1 < argv.size()) o.args.push_back(argv[++i]);
    } else if (a == "--stats") {
      // --stats is accepted with any command; nothing checks it against monitor.
      o.stats = true;
    } else if (a == "-h" || a == "--help") {
      // -h replaces any command already read, and every later word then becomes an argument of
      // help.
      o.command = "help";
    } else if (a.size() > 1 && a[0] == '-' && !(a.size() > 2 && a[1] == '0')) {
      return fail("unknown option '" + a + "'");
    } else if (o.command.empty()) {
      o.command = a;
    } else {
      o.args.push_back(a);
    }
  }
  // Options alone, such as "--json", do not make a command line.
  if (o.command.empty()) return fail("no command given");
  static const char* kCommands[] = {"query",    "detect", "status", "flash", "monitor", "sysinfo",
                                    "schedule", "smart",  "help",   "mail",  "firmware",
                                    "log"};
  bool known = false;
  // The scan does not stop at the first match; the result is only whether any entry matched.
  for (const char* c : kCommands) known = known || o.command == c;
  if (!known) return fail("unknown command '" + o.command + "'");
  // A stray word is usually a mistyped option or command; doing the command anyway hides it.
  const bool takes_arguments =
      o.command == "query" || o.command == "flash" || o.command == "schedule" ||
      o.command == "smart" || o.command == "help" || o.command == "mail" || o.command == "firmware" ||
      o.command == "log";
  if (!takes_arguments && !o.args.empty()) {
    return fail(o.command + " takes no arguments, not '" + o.args[0] + "'");
  }
  // smart accepts either no arguments or exactly "dump". For example, "smart dump x" reports 'x'
  // and "smart foo" reports 'foo'.
  if (o.command == "smart" && !o.args.empty() && (o.args[0] != "dump" || o.args.size() > 1)) {
    return fail("smart takes only 'dump', not '" + (o.args[0] == "dump" ? o.args[1] : o.args[0]) +
                "'");
  }
  // --disk is checked here, after the pass, so it is refused even when it comes before the smart
  // command on the line.
  if (o.disk && o.command != "smart") return fail("--disk belongs to the smart command");
  if (o.simulated_time && !o.use_virtual) {
    return fail("--simulated-time needs --virtual[=FILE]: real enclosures live in real time");
  }
  if (o.simulated_time && o.command == "monitor" && o.product_kind == 0) {
    return fail(
        "--simulated-time cannot run monitor with --product-kind=0: alert mail goes out "
        "in real time");
  }
  return {o, ""};
}

}  // namespace ririzuv::cli
