/*
 * Builds the desktop program's parts in a fixed order and ties them to the main window. Create
 * opens the session on the chosen backend, then builds the monitor, the backup schedule, the
 * worker threads, the upgrade page and the event log on top of its channel. FormCreate then wires
 * them to the window's timers, guards and signals, starts hot-plug watching, detection and the
 * threads, and sets up mail last. Work from other threads reaches the GUI thread through the
 * dispatcher or queued invocations. Shutdown runs from the close guard or the destructor,
 * whichever comes first.
 */
#include "app/desktop_program.h"

#include <QMetaObject>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "app/event_log_dialog.h"
#include "device/system_information.h"
#include "form/control_names.h"
#include "form/product_kind.h"
#include "monitor/monitor_timers.h"
#include "monitor/schedule_hookup.h"
#include "platform/drive_open_text.h"
#include "platform/folders.h"
#include "platform/host_info.h"
#include "platform/settings_store.h"

namespace ririzuv {
// system_clock_ is declared before clock_, so it already exists when a null `clock` binds the
// reference to it; a clock passed in is only referred to.
DesktopProgram::DesktopProgram(Shell& shell, Clock* clock)
    : shell_(shell), clock_(clock ? *clock : system_clock_), dispatcher_(this) {}

DesktopProgram::~DesktopProgram() { Shutdown(); }

std::unique_ptr<DesktopProgram> DesktopProgram::Create(Shell& shell, std::string& error,
                                                       Clock* clock, bool holds_instance_lock) {
  // The constructor is private, which is why the object is made with new rather than make_unique.
  std::unique_ptr<DesktopProgram> p(new DesktopProgram(shell, clock));
  const AppOptions& o = shell.options();
  BackendOptions backend;
  backend.use_virtual = o.use_virtual;
  backend.scenario_file = o.virtual_scenario;
  // An unset variable leaves emulator_stats_file at its default.
  if (const char* stats = std::getenv("RIRIZUV_EMULATOR_STATS"))
    backend.emulator_stats_file = stats;
  backend.warn = [](const std::string& line) {
    std::fprintf(stderr, "ririzuv: %s\n", line.c_str());
  };
  // A read that stalls for seconds must not freeze the window nor keep it from closing.
  backend.calls_off_thread = true;
  // Off-thread calls are given a way to run pending Qt events, which is what keeps the window
  // repainting and closable during a stalled read.
  backend.call_pump = [&shell] { shell.ui().ProcessPendingEvents(); };
  p->session_ = Session::Open(backend, p->clock_, shell.ui(), error);
  // The half-built program is dropped here; its destructor's Shutdown sees monitor_ still null and
  // returns without touching anything.
  if (!p->session_) return nullptr;
  p->monitor_ = std::make_unique<Monitor>(p->session_->channel(), p->session_->flash(),
                                          p->session_->volumes(), shell.form_view(),
                                          ProductTitle(shell.window().product_kind()));
  // The schedule shares the session's channel with the monitor and is joined to it both through
  // ScheduleLinksOf and through HookUpBackupSchedule below.
  p->schedule_ = std::make_unique<BackupSchedule>(
      ScheduleLinksOf(*p->monitor_, p->session_->channel()), p->session_->channel(),
      shell.form_view(), shell.ui(), p->clock_);
  HookUpBackupSchedule(*p->monitor_, *p->schedule_);
  p->threads_ = std::make_unique<MonitorThreads>(*p->monitor_, p->dispatcher_, p->clock_);
  p->WireUpgradePage();

  // The claim says which folder the log goes to and whether this copy may write there; it depends
  // on the virtual backend and on holding the instance lock, and its answer is handed to the
  // writer below.
  p->log_claim_ = eventlog::ClaimLogFolder(ProgramFolder(), o.use_virtual, holds_instance_lock);
  const uint8_t kind = shell.window().product_kind();
  // The event log gets the same MailRequest flag that MailService is later built with, so both
  // sides see one shared request.
  p->event_log_ = std::make_unique<eventlog::EventLog>(
      p->clock_, std::make_unique<eventlog::FolderLogStore>(p->log_claim_.folder),
      eventlog::LocalLogCalendar(), ProductTitle(kind), kind, p->monitor_->flags.MailRequest);
  p->event_log_->writer().set_may_write(p->log_claim_.may_write, p->log_claim_.reason);
  // Told once on the status bar rather than in a box at every poll.
  p->event_log_->writer().set_on_save_problem(
      [&shell](const std::string& text) { shell.ui().SetStatusPanel(4, text); });
  return p;
}

void DesktopProgram::WireWindow() {
  MainWindow& w = shell_.window();
  Monitor& m = *monitor_;
  for (const MonitorTimer& t : MonitorTimers()) {
    // Each listed timer number is bound to its tick, a pointer to a Monitor member function called
    // on this monitor.
    w.SetTimerCallback(t.number, [&m, tick = t.tick] { (m.*tick)(); });
  }
  // The two checks report a firmware upgrade slot in use and a first pass still running;
  // MainWindow decides what they block.
  w.SetPageGuard({[&m] { return m.flags.UpgradeLock.load() != kNoUpgradeSlot; },
                  [&m] { return m.flags.FirstPass.load() != 0; }});
  w.SetCloseGuard([this] { return MayClose(); });
  m.hooks.show_current_page = [&w] { w.ShowPage(w.form_view().CurrentPage()); };
  smart_ = std::make_unique<SmartPageController>(w, m, session_->channel(), shell_.ui(),
                                                 shell_.options().use_virtual);
  // The event log is given an event pump so its work can let the window process pending events.
  AttachEventLog(m, *event_log_, [this] { shell_.ui().ProcessPendingEvents(); });

  BackupSchedule& schedule = *schedule_;
  // Entering a page refreshes it: page 0 reselects the displayed device, page 1 opens the
  // schedule, page 2 reselects the upgrade device.
  connect(&w, &MainWindow::pageEntered, this, [&m, &schedule](int page) {
    if (page == 0) m.SelectDisplayedDevice(m.displayed_index());
    if (page == 1) schedule.OpenPage();
    if (page == 2) m.SelectUpgradeDevice(m.upgrade_page_index());
  });
  connect(&w, &MainWindow::upgradeDeviceSelected, this,
          [&m](int device) { m.SelectUpgradeDevice(device); });
  connect(&w, &MainWindow::statusDeviceSelected, this,
          [&m](int device) { m.SelectDisplayedDevice(device); });
  // Controls are matched by object name; a name not listed here is ignored by this handler, and
  // the result of applying the schedule is discarded.
  connect(&w, &MainWindow::controlClicked, this, [this, &m, &schedule](const QString& name) {
    if (name == "Image0_Log") OpenEventLog();
    if (name == "CheckBox1") m.CheckBox1Click();
    if (name == "CheckBox3") m.CheckBox3Click();
    if (name == "Image1_Schedule") schedule.ShowBackupSchedule();
    if (name == "Image1_Set") (void)schedule.ApplyBackupSchedule();
  });
}

void DesktopProgram::FormCreate() {
  WireWindow();
  FormView& view = shell_.form_view();

  // Device-interface notifications: from the watcher's thread to the GUI thread.
  watcher_ = session_->backend().MakeWatcher();
  // The event's content is not used: every notification leads to one full OnDeviceChange on the
  // GUI thread.
  const WatchStart started = watcher_->Start([this](const DeviceEvent&) {
    QMetaObject::invokeMethod(
        this, [this] { monitor_->OnDeviceChange(); }, Qt::QueuedConnection);
  });
  // A watcher that fails to start is reported only for the real backend; the virtual one runs
  // without a report.
  if (!started.started && !shell_.options().use_virtual) {
    std::fprintf(stderr, "ririzuv: %s\n", started.reason.c_str());
  }

  // The page buttons and the firmware buttons wait for the first detection.
  for (std::string_view image : control::kMenuImages) view.SetEnabled(image, false);
  // The monitor starts before the drive probe and the worker threads, and timer 5 is enabled only
  // after all three.
  monitor_->Start();
  ReportUnopenableDrives();
  threads_->Start();
  view.SetTimerEnabled(5, true);

  HostInfoSources sources;
  sources.host_name = SystemHostName;
  sources.interfaces = SystemInterfaceAddresses;
  // The system information is built once and used twice, for the window and for the mail service.
  const std::vector<std::string> system_information = BuildSystemInformation(ReadHostInfo(sources));
  shell_.SetSystemInformation(JoinSystemInformation(system_information));

  CreateMail(system_information);

  shell_.window().ShowPage(0);
  shell_.window().SelectStatusDevice(0);
}

// Mail is built after the monitor and the event log because MailService needs the shared
// MailRequest flag and the system information, and the event log's alarms are then routed into it.
void DesktopProgram::CreateMail(const std::vector<std::string>& system_information) {
  MainWindow& w = shell_.window();
  mail_transport_ = std::make_unique<mail::CurlMailTransport>(clock_, &mail_abort_);
  // Mail work that must touch the window goes through the Qt dispatcher, and the same function is
  // handed to both the UI wrapper and the mail thread.
  mail::RunOnMainThread run_on_main = [this](const std::function<void()>& work) {
    dispatcher_.RunOnMainThread(work);
  };
  mail_ui_ = std::make_unique<mail::DispatchedUi>(shell_.ui(), run_on_main);
  mail_ = std::make_unique<mail::MailService>(mail_store_, *mail_transport_, clock_, *mail_ui_,
                                              monitor_->flags.MailRequest,
                                              ProductTitle(w.product_kind()), system_information);
  // The event log words the alarms; the mail side sends them.
  event_log_->alarms().set_mail_sink(
      [this](uint8_t event, const std::vector<std::string>& description) {
        mail_->RequestEventMail(event, description);
      });
  // The mask is read from the current settings at each alarm through this lambda, so saved changes
  // apply without rewiring.
  event_log_->alarms().set_dont_send_mask_source([this] { return mail_->settings().DontSendMask; });
  // A settings error is only printed; the mail side and the E-mail page are still built.
  const std::string error = mail_->Start();
  if (!error.empty()) std::fprintf(stderr, "ririzuv: settings: %s\n", error.c_str());
  email_view_ = std::make_unique<QtEmailPageView>(&w, shell_.form_view());
  email_page_ = std::make_unique<mail::EmailPage>(*mail_, mail_store_, *email_view_, shell_.ui());
  BindEmailPage(w, *email_page_);
  // The worker sleeps until the mail service wakes it, in real time even when a test drives the
  // monitor by a manual clock.
  email_thread_ = std::make_unique<mail::EmailThread>(*mail_, run_on_main, mail_abort_);
  email_thread_->Start();
}

// Each drive index below kMaxProbedDrives is opened for reading and closed at once; only EACCES
// and EPERM are reported, any other failure, such as no drive at that index, stays silent. Every
// report overwrites status panel 4, so the last one is what stays visible.
void DesktopProgram::ReportUnopenableDrives() {
  if (shell_.options().use_virtual) return;
  for (unsigned k = 0; k < kMaxProbedDrives; ++k) {
    DriveIo& io = session_->backend().raw_io();
    const DriveOpenResult r = io.Open(k, DriveAccess::kRead);
    if (r.ok()) {
      io.Close(r.handle);
    } else if (r.error == EACCES || r.error == EPERM) {
      const std::string text = DriveOpenFailureText(r, DriveAccess::kRead);
      std::fprintf(stderr, "ririzuv: %s\n", text.c_str());
      shell_.ui().SetStatusPanel(4, text);
    }
  }
}

void DesktopProgram::OpenEventLog() {
  // The dialog runs its own event loop, so a second log click could arrive while it is open; the
  // flag turns it away.
  if (event_log_open_) return;
  event_log_open_ = true;
  Monitor& m = *monitor_;
  eventlog::EventLogSources sources;
  sources.log_lines = [this]() -> const std::vector<std::string>& {
    return event_log_->LogLines();
  };
  sources.work_request = [&m] { return m.flags.WorkRequest.load(); };
  sources.poll_busy = [&m] { return m.flags.PollBusy.load() != 0; };
  {
    // The inner scope destroys the dialog before the flag is cleared, so a new one can only be
    // made after the old one is gone.
    EventLogDialog dialog(std::move(sources), &shell_.window());
    if (event_log_presenter_) {
      event_log_presenter_(dialog);
    } else {
      dialog.exec();
    }
  }
  event_log_open_ = false;
}

bool DesktopProgram::MayClose() {
  if (!MaySessionEnd()) return false;
  Shutdown();
  return true;
}

// Returning false here keeps both the window close and the session end waiting until
// MaintenanceBusy clears.
bool DesktopProgram::MaySessionEnd() {
  if (monitor_->flags.MaintenanceBusy.load()) {
    shell_.ui().ShowMessage("Firmware is upgrading, please wait a moment.", "Message",
                            MessageIcon::kNone);
    return false;
  }
  return true;
}

void DesktopProgram::Shutdown() {
  // Runs at most once, whether from MayClose or from the destructor.
  if (shut_down_) return;
  shut_down_ = true;
  if (!monitor_) return;  // Create stopped early: nothing was started
  // Setting ShuttingDown and clearing WorkRequest first lets the worker threads see the end before
  // they are joined below.
  monitor_->flags.ShuttingDown = 1;
  monitor_->flags.WorkRequest = 0;
  // After ShuttingDown, so the exchange that fails is taken as aborted, not as a silent device.
  session_->backend().GiveUpDriveCalls();
  // Timers 1 to 4 are turned off so no more monitor ticks fire during the joins.
  for (int t = 1; t <= 4; ++t) shell_.form_view().SetTimerEnabled(t, false);
  dispatcher_.Shutdown();
  threads_->Stop();
  if (email_thread_) email_thread_->Stop();
  if (watcher_) watcher_->Stop();
}

}  // namespace ririzuv
