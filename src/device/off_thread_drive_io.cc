#include "device/off_thread_drive_io.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/thread_name.h"

namespace ririzuv {

namespace {
// The decorator whose helper the current thread is, if any.
thread_local const void* t_served = nullptr;
}  // namespace

struct OffThreadDriveIo::Job {
  enum class Kind { kOpen, kExecute, kClose, kGroup };
  Kind kind = Kind::kExecute;
  unsigned drive = 0;
  DriveAccess access = DriveAccess::kRead;
  int handle = -1;
  ScsiCommand command;
  // The helper works on its own copy: a caller that gave up may reuse its buffer at once.
  std::vector<uint8_t> data;
  std::function<void()> group;
  DriveOpenResult opened;
  bool ok = false;
  std::exception_ptr error;
  bool done = false;
  bool abandoned = false;  // nobody waits for the result any more
};

// Shared with the helper thread, which may outlive the decorator while a device stalls: it keeps
// the backend alive until its last call has returned.
struct OffThreadDriveIo::State {
  std::shared_ptr<DriveIo> inner;
  mutable std::mutex mutex;
  std::condition_variable work;      // the helper: a job was queued, or stop
  std::condition_variable finished;  // the callers: a job is done, or give-up
  std::deque<std::shared_ptr<Job>> queue;
  std::thread helper;
  bool in_call = false;
  bool given_up = false;
  bool stop = false;
  bool exited = false;
};

OffThreadDriveIo::OffThreadDriveIo(std::shared_ptr<DriveIo> inner, std::function<void()> pump)
    : state_(std::make_shared<State>()), pump_(std::move(pump)) {
  state_->inner = std::move(inner);
  state_->helper = std::thread(&OffThreadDriveIo::Serve, state_);
}

bool OffThreadDriveIo::OnHelper() const { return t_served == state_.get(); }

OffThreadDriveIo::~OffThreadDriveIo() {
  GiveUp();
  std::unique_lock lock(state_->mutex);
  state_->stop = true;
  state_->work.notify_one();
  const bool exited = state_->finished.wait_for(lock, kExitWait, [this] { return state_->exited; });
  lock.unlock();
  // A device stalled in the kernel may take its time: the helper keeps the state (and with it
  // the backend) alive and ends when the call returns, or with the process.
  if (exited) {
    state_->helper.join();
  } else {
    state_->helper.detach();
  }
}

void OffThreadDriveIo::Serve(const std::shared_ptr<State>& state) {
  NameCurrentThread("drive calls");
  t_served = state.get();
  std::unique_lock lock(state->mutex);
  for (;;) {
    state->work.wait(lock, [&] { return state->stop || !state->queue.empty(); });
    if (state->queue.empty()) break;  // stop, and every queued close has been run
    std::shared_ptr<Job> job = std::move(state->queue.front());
    state->queue.pop_front();
    state->in_call = true;
    lock.unlock();
    try {
      switch (job->kind) {
        case Job::Kind::kOpen:
          job->opened = state->inner->Open(job->drive, job->access);
          break;
        case Job::Kind::kExecute:
          job->ok = state->inner->Execute(job->handle, job->command, job->data);
          break;
        case Job::Kind::kClose:
          state->inner->Close(job->handle);
          break;
        case Job::Kind::kGroup:
          job->group();
          break;
      }
    } catch (...) {
      job->error = std::current_exception();
    }
    lock.lock();
    state->in_call = false;
    job->done = true;
    if (job->abandoned && job->kind == Job::Kind::kOpen && job->opened.ok()) {
      // Its caller gave up before the drive opened: nobody else will close it.
      auto close = std::make_shared<Job>();
      close->kind = Job::Kind::kClose;
      close->handle = job->opened.handle;
      close->abandoned = true;
      state->queue.push_front(std::move(close));
    }
    state->finished.notify_all();
  }
  state->exited = true;
  state->finished.notify_all();
}

bool OffThreadDriveIo::Submit(const std::shared_ptr<Job>& job) {
  std::lock_guard lock(state_->mutex);
  if (state_->given_up && job->kind != Job::Kind::kClose) return false;
  state_->queue.push_back(job);
  state_->work.notify_one();
  return true;
}

bool OffThreadDriveIo::Wait(const std::shared_ptr<Job>& job) {
  std::unique_lock lock(state_->mutex);
  for (;;) {
    if (job->done) break;
    if (state_->given_up) {
      job->abandoned = true;
      // Not begun: it never reaches the backend (a close still does).
      if (job->kind != Job::Kind::kClose) {
        auto& q = state_->queue;
        q.erase(std::remove(q.begin(), q.end(), job), q.end());
      }
      return false;
    }
    if (state_->finished.wait_for(lock, kPumpInterval,
                                  [&] { return job->done || state_->given_up; })) {
      continue;
    }
    if (pump_) {
      // Event handlers run without the lock: they may make calls of their own.
      lock.unlock();
      pump_();
      lock.lock();
    }
  }
  if (job->error) std::rethrow_exception(job->error);
  return true;
}

bool OffThreadDriveIo::RunTogether(const std::function<void()>& calls) {
  if (OnHelper()) {
    calls();
    return true;
  }
  auto job = std::make_shared<Job>();
  job->kind = Job::Kind::kGroup;
  job->group = calls;  // a copy: after a give-up it may outlive this call
  return Submit(job) && Wait(job);
}

// Calls a group makes on the helper thread go straight to the backend, unless the program is
// closing: then they fail at once, so a group left behind ends quickly.
DriveOpenResult OffThreadDriveIo::Open(unsigned drive_number, DriveAccess access) {
  if (OnHelper()) {
    if (given_up()) {
      DriveOpenResult cancelled;
      cancelled.error = ECANCELED;
      return cancelled;
    }
    return state_->inner->Open(drive_number, access);
  }
  auto job = std::make_shared<Job>();
  job->kind = Job::Kind::kOpen;
  job->drive = drive_number;
  job->access = access;
  if (!Submit(job) || !Wait(job)) {
    DriveOpenResult cancelled;
    cancelled.error = ECANCELED;
    return cancelled;
  }
  return job->opened;
}

bool OffThreadDriveIo::Execute(int handle, const ScsiCommand& command, std::span<uint8_t> data) {
  if (OnHelper()) return !given_up() && state_->inner->Execute(handle, command, data);
  auto job = std::make_shared<Job>();
  job->kind = Job::Kind::kExecute;
  job->handle = handle;
  job->command = command;
  job->data.assign(data.begin(), data.end());
  if (!Submit(job) || !Wait(job)) return false;
  std::copy(job->data.begin(), job->data.end(), data.begin());
  return job->ok;
}

void OffThreadDriveIo::Close(int handle) {
  if (OnHelper()) {
    state_->inner->Close(handle);
    return;
  }
  auto job = std::make_shared<Job>();
  job->kind = Job::Kind::kClose;
  job->handle = handle;
  if (!Submit(job)) return;
  if (given_up()) return;  // runs when the backend gets to it; nobody waits
  (void)Wait(job);
}

void OffThreadDriveIo::GiveUp() {
  std::lock_guard lock(state_->mutex);
  state_->given_up = true;
  state_->finished.notify_all();
}

bool OffThreadDriveIo::given_up() const {
  std::lock_guard lock(state_->mutex);
  return state_->given_up;
}

bool OffThreadDriveIo::CallInFlight() const {
  std::lock_guard lock(state_->mutex);
  return state_->in_call;
}

}  // namespace ririzuv
