// ririzuvctl: the command-line companion of the desktop program, on the same core.
#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "cli/cli_session.h"
#include "cli/commands.h"

using namespace ririzuv::cli;

namespace {

int RunCommand(const CliOptions& o) {
  if (o.command == "help") {
    std::cout << kUsage;
    return kExitOk;
  }
  if (o.command == "sysinfo") return RunSysinfo(o, std::cout);
  if (o.command == "mail") return RunMail(o, std::cout, std::cerr);
  if (o.command == "log") return RunLog(o, std::cout, std::cerr);
  int failure_code = kExitUsage;
  auto session = CliSession::Create(o, std::cerr, &failure_code);
  if (!session) return failure_code;
  if (o.command == "query") return RunQuery(*session, o, std::cout, std::cerr);
  if (o.command == "detect") return RunDetect(*session, o, std::cout, std::cerr);
  if (o.command == "status") return RunStatus(*session, o, std::cout, std::cerr);
  if (o.command == "flash") return RunFlash(*session, o, std::cout, std::cerr);
  if (o.command == "firmware") return RunFirmware(*session, o, std::cout, std::cerr);
  if (o.command == "monitor") {
    const int code = RunMonitor(*session, o, std::cout, std::cerr);
    // A read still stalled in the kernel keeps using the session and its clock on its thread:
    // the process ends without waiting for it, and without tearing down what it uses.
    if (session->DriveCallStalled()) (void)session.release();
    return code;
  }
  if (o.command == "schedule") return RunSchedule(*session, o, std::cout, std::cerr);
  if (o.command == "smart") return RunSmart(*session, o, std::cout, std::cerr);
  std::cerr << "ririzuvctl: '" << o.command << "' is not available yet\n";
  return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const ParseResult parsed = ParseCliOptions(args);
  if (!parsed.options) {
    std::cerr << "ririzuvctl: " << parsed.error << "\n\n" << kUsage;
    return kExitUsage;
  }
  const int code = RunCommand(*parsed.options);
  // Output that never arrived (a full disk, a closed pipe) is a failure, not a quiet success.
  errno = 0;
  std::cout.flush();
  if (!std::cout) {
    const int error = errno;
    std::cerr << "ririzuvctl: cannot write the output"
              << (error != 0 ? std::string(": ") + std::strerror(error) : std::string()) << "\n";
    return code == kExitOk ? kExitFailure : code;
  }
  return code;
}
