// Starts the loopback SMTP server of the mail tests (Debian's aiosmtpd under /usr/bin/python3)
// on a free port and reads back what it saw. The server ends when this object goes.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "platform/temp_folder.h"

namespace ririzuv::testing {

class SmtpTestServer {
 public:
  explicit SmtpTestServer(std::vector<std::string> options = {}) {
    log_ = folder_.path() / "exchange.log";
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      // The server's own complaints (a refused handshake is expected in some tests) go to a
      // file beside the exchange log.
      const std::string err_log = (folder_.path() / "server.err").string();
      if (FILE* f = fopen(err_log.c_str(), "w")) dup2(fileno(f), 2);
      close(in[1]);
      close(out[0]);
      std::vector<std::string> args = {"/usr/bin/python3", RIRIZUV_SMTP_TEST_SERVER, "--log",
                                       log_.string()};
      args.insert(args.end(), options.begin(), options.end());
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    stdin_ = in[1];
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    port_ = line.empty() ? 0 : std::stoi(line);
  }
  ~SmtpTestServer() {
    if (stdin_ >= 0) close(stdin_);
    if (pid_ > 0) {
      // The server stops when its input closes; a stuck one is not waited for.
      for (int i = 0; i < 100; ++i) {
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  int port() const { return port_; }

  std::vector<nlohmann::json> Entries() const {
    std::vector<nlohmann::json> entries;
    std::ifstream in(log_);
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty()) entries.push_back(nlohmann::json::parse(line));
    }
    return entries;
  }
  // The commands in the order received, e.g. "EHLO", "AUTH LOGIN", "MAIL FROM:<a@b>".
  std::vector<std::string> Commands() const {
    std::vector<std::string> commands;
    for (const auto& e : Entries()) {
      if (!e.contains("cmd")) continue;
      const std::string arg = e["arg"].get<std::string>();
      commands.push_back(
          e["cmd"].get<std::string>() +
          (arg.empty() || e["cmd"] == "EHLO" || e["cmd"] == "HELO" ? "" : " " + arg));
    }
    return commands;
  }
  std::vector<nlohmann::json> Messages() const {
    std::vector<nlohmann::json> messages;
    for (const auto& e : Entries())
      if (e.contains("message")) messages.push_back(e);
    return messages;
  }
  // The client says QUIT after the server has logged the rest; waits a little for it.
  bool WaitForCommand(const std::string& command,
                      std::chrono::milliseconds limit = std::chrono::seconds(5)) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      for (const auto& c : Commands())
        if (c == command) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

 private:
  TempFolder folder_;
  std::filesystem::path log_;
  pid_t pid_ = -1;
  int stdin_ = -1;
  int port_ = 0;
};

}  // namespace ririzuv::testing
