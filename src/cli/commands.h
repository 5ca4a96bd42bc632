// The ririzuvctl commands. Each returns the process exit code: 0 done, 1 the device or the
// controller failed, 2 the command line was wrong, 3 the enclosure kept its old backup period.
#pragma once

#include <iosfwd>

#include "cli/cli_options.h"
#include "cli/cli_session.h"

namespace ririzuv::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitScheduleIgnored = 3;

int RunQuery(CliSession& s, const CliOptions& o, std::ostream& out, std::ostream& err);
int RunDetect(CliSession& s, const CliOptions& o, std::ostream& out, std::ostream& err);
int RunStatus(CliSession& s, const CliOptions& o, std::ostream& out, std::ostream& err);
int RunFlash(CliSession& s, const CliOptions& o, std::ostream& out, std::ostream& err);
int RunFirmware(CliSession& s, const CliOptions& o, std::ostream& out, std::ostream& err);
int RunMonitor(CliSession& s, const CliOptions& o, std::ostream& out, std::ostream& err);
int RunSchedule(CliSession& s, const CliOptions& o, std::ostream& out, std::ostream& err);
int RunSysinfo(const CliOptions& o, std::ostream& out);
int RunSmart(CliSession& s, const CliOptions& o, std::ostream& out, std::ostream& err);
// Needs no enclosure: the notification settings and the test mail.
int RunMail(const CliOptions& o, std::ostream& out, std::ostream& err);
// Needs no session: it reads log files only, so it runs beside the desktop program.
int RunLog(const CliOptions& o, std::ostream& out, std::ostream& err);

// The drive a command addresses: --drive, else the first enclosure found (detecting if needed).
// Nothing when there is none; the reason has been written to `err`.
std::optional<int> ResolveDrive(CliSession& s, const CliOptions& o, std::ostream& err);

// Lines explaining why drives could not be opened (permission, busy), for "no enclosure" output.
std::vector<std::string> UnopenableDrives(CliSession& s);

}  // namespace ririzuv::cli
