// ririzuv: the desktop program.
#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QtGlobal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/app_options.h"
#include "app/desktop_program.h"
#include "app/event_gap_probe.h"
#include "app/form_dump.h"
#include "app/shell.h"
#include "platform/folders.h"
#include "platform/instance_guard.h"
#include "platform/interrupt_signal.h"
#include "session/session.h"

namespace {

// Qt's messages while the application object connects to the display. A fatal one means no
// window can be shown: say so in one line and end with the usage code, not with an abort.
void StartupMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  const QByteArray category(context.category != nullptr ? context.category : "");
  if (type == QtFatalMsg) {
    const char* display = std::getenv("DISPLAY");
    std::fprintf(stderr, "ririzuv: cannot open the display%s%s%s\n",
                 display != nullptr ? " \"" : "", display != nullptr ? display : "",
                 display != nullptr ? "\" (no display server answers there)" : "");
    std::fflush(stderr);
    std::_Exit(2);
  }
  // The platform plug-in's own complaints precede the fatal one; the line above says it all.
  if (category.startsWith("qt.qpa")) return;
  std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

}  // namespace

int main(int argc, char** argv) {
  const auto started = std::chrono::steady_clock::now();
  std::vector<std::string_view> args(argv + 1, argv + argc);
  std::string error;
  std::optional<ririzuv::AppOptions> options = ririzuv::ParseAppOptions(args, &error);
  if (!options) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  if (options->show_help) {
    std::fputs(ririzuv::kUsage.data(), stdout);
    return 0;
  }
  // Without a display Qt aborts with a long platform-plugin message; say it in one line.
  if (!ririzuv::HasDisplay(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"),
                           std::getenv("QT_QPA_PLATFORM"), *options)) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(ririzuv::kNoDisplayMessage.size()),
                 ririzuv::kNoDisplayMessage.data());
    return 2;
  }

  // One copy at a time: a second one leaves, says why, and the first is not disturbed.
  ririzuv::LockAttempt attempt;
  std::optional<ririzuv::InstanceGuard> instance = ririzuv::InstanceGuard::TryAcquire(
      options->use_virtual ? ririzuv::kVirtualLockName : ririzuv::kChannelLockName,
      ririzuv::RuntimeFolder(), &attempt);
  if (!instance && attempt.outcome == ririzuv::LockOutcome::kHeldElsewhere) {
    std::fprintf(stderr, "ririzuv: already running%s; this copy ends\n",
                 options->use_virtual ? " on the virtual enclosure" : "");
    return 0;
  }
  if (!instance) {
    // A lock that cannot be made is no second copy: start, and say why two could run.
    std::fprintf(stderr, "ririzuv: cannot take the single-instance lock: %s\n",
                 attempt.error.c_str());
  }

  // A display that names no server makes Qt abort with a long plug-in text: one line instead.
  qInstallMessageHandler(StartupMessages);
  QApplication app(argc, argv);
  qInstallMessageHandler(nullptr);
  QApplication::setApplicationName("ririzuv");
  QApplication::setDesktopFileName("ririzuv");

  const auto kind = static_cast<uint8_t>(options->product_kind);
  ririzuv::Shell shell(std::move(*options), kind);
  std::string scenario_error;
  auto program =
      ririzuv::DesktopProgram::Create(shell, scenario_error, nullptr, instance.has_value());
  if (!program) {
    std::fprintf(stderr, "ririzuv: %s\n", scenario_error.c_str());
    return 2;
  }
  program->FormCreate();
  shell.Show();

  // RIRIZUV_EVENT_GAPS=1: say at exit how long the GUI thread went without handling events
  // until a signal asks it to close (closing itself is not counted).
  const bool trace_gaps = std::getenv("RIRIZUV_EVENT_GAPS") != nullptr;
  ririzuv::EventGapProbe gap_probe;
  if (trace_gaps) gap_probe.Start();

  // SIGTERM (logout, `kill`) closes the window like the user would, guard included; each signal
  // is one close attempt, so a refused one does not come back every 100 ms.
  ririzuv::WatchInterruptSignals();
  QSocketNotifier interrupt_notifier(ririzuv::InterruptSignalFd(), QSocketNotifier::Read);
  QObject::connect(&interrupt_notifier, &QSocketNotifier::activated, [&shell, &gap_probe] {
    ririzuv::DrainInterruptSignalFd();
    gap_probe.Stop();
    if (ririzuv::ConsumeInterruptRequest()) shell.window().close();
  });

  // RIRIZUV_STARTUP_TRACE=1: say when the first Status page has been drawn (for measuring).
  // RIRIZUV_FORM_DUMP=FILE: then write what the window's controls show to FILE (for tests that
  // check the page as a person sees it, without reading pixels).
  QTimer startup_trace;
  const char* form_dump = std::getenv("RIRIZUV_FORM_DUMP");
  const bool trace_startup = std::getenv("RIRIZUV_STARTUP_TRACE") != nullptr;
  if (trace_startup || form_dump != nullptr) {
    QObject::connect(&startup_trace, &QTimer::timeout, [&] {
      if (program->monitor().flags.FirstPass.load() != 0) return;
      startup_trace.stop();
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::steady_clock::now() - started);
      if (trace_startup) {
        std::fprintf(stderr, "ririzuv: first Status page drawn after %lld ms\n",
                     static_cast<long long>(ms.count()));
      }
      if (form_dump != nullptr) ririzuv::WriteFormDump(shell.form_view(), form_dump);
    });
    startup_trace.start(5);
  }
  const int code = app.exec();
  program->Shutdown();
  if (trace_gaps) std::fprintf(stderr, "ririzuv: %s\n", gap_probe.Summary().c_str());
  // A read still stalled in the kernel keeps using the backend and the clock on its thread; the
  // process ends without waiting for it, and without tearing down what it uses.
  if (program->DriveCallStalled()) (void)program.release();
  return code;
}
