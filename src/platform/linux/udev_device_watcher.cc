// Watches the udev monitor socket on a thread of its own; a pipe wakes the thread to stop.
#include <fcntl.h>
#include <libudev.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>
#include <thread>

#include "platform/device_watcher.h"
#include "platform/thread_name.h"

namespace ririzuv {
namespace {

class UdevDeviceWatcher final : public DeviceWatcher {
 public:
  explicit UdevDeviceWatcher(std::filesystem::path root) : root_(std::move(root)) {}
  ~UdevDeviceWatcher() override { Stop(); }

  WatchStart Start(Callback on_event) override {
    Stop();
    // Without the udev service the kernel's events reach no monitor (inside a container they
    // are withheld on purpose), so a monitor would be silent: say so instead of pretending.
    std::error_code ec;
    if (!std::filesystem::exists(root_ / "run/udev/control", ec)) {
      return {false,
              "the udev service is not running: disks arriving or leaving are "
              "not noticed"};
    }
    errno = 0;
    udev_ = udev_new();
    if (udev_ == nullptr) return Fail("cannot reach udev");
    monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
    if (monitor_ == nullptr) return Fail("cannot create a udev monitor");
    // Whole disks only: a mouse, a hub or a phone charging says nothing about the drive set,
    // and a device that keeps reconnecting must not keep restarting the quiet period.
    if (udev_monitor_filter_add_match_subsystem_devtype(monitor_, "block", "disk") < 0 ||
        udev_monitor_enable_receiving(monitor_) < 0) {
      return Fail("cannot listen to udev");
    }
    if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) return Fail("cannot create a pipe");
    on_event_ = std::move(on_event);
    try {
      thread_ = std::thread([this] {
        NameCurrentThread("udev watcher");
        Run();
      });
    } catch (const std::system_error& e) {
      errno = e.code().value();
      return Fail("cannot start the watcher thread");
    }
    return {true, {}};
  }

  void Stop() override {
    if (thread_.joinable()) {
      const char byte = 0;
      [[maybe_unused]] ssize_t n = write(wake_[1], &byte, 1);
      thread_.join();
    }
    for (int& fd : wake_) {
      if (fd >= 0) close(fd);
      fd = -1;
    }
    if (monitor_ != nullptr) udev_monitor_unref(monitor_);
    if (udev_ != nullptr) udev_unref(udev_);
    monitor_ = nullptr;
    udev_ = nullptr;
    on_event_ = nullptr;
  }

 private:
  WatchStart Fail(const char* what) {
    const int error = errno;
    Stop();
    std::string reason = std::string(what) + ": disks arriving or leaving are not noticed";
    if (error != 0) reason += std::string(" (") + std::strerror(error) + ")";
    return {false, reason};
  }

  void Run() {
    pollfd fds[2] = {{udev_monitor_get_fd(monitor_), POLLIN, 0}, {wake_[0], POLLIN, 0}};
    for (;;) {
      if (poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[1].revents != 0) return;
      if ((fds[0].revents & POLLIN) == 0) continue;
      udev_device* device = udev_monitor_receive_device(monitor_);
      if (device == nullptr) continue;
      const char* action = udev_device_get_action(device);
      const char* path = udev_device_get_syspath(device);
      const char* name = udev_device_get_sysname(device);
      const std::string_view act = action != nullptr ? action : "";
      if ((act == "add" || act == "remove") && IsDriveSetDisk(name != nullptr ? name : "")) {
        on_event_({act == "add" ? DeviceChange::kArrived : DeviceChange::kRemoved,
                   path != nullptr ? path : ""});
      }
      udev_device_unref(device);
    }
  }

  std::filesystem::path root_;
  udev* udev_ = nullptr;
  udev_monitor* monitor_ = nullptr;
  int wake_[2] = {-1, -1};
  Callback on_event_;
  std::thread thread_;
};

}  // namespace

bool IsDriveSetDisk(std::string_view name) {
  // The drives the product scans are the SCSI disks sda, sdb, ...; loop, RAM, device-mapper
  // and NVMe disks come and go for other reasons.
  if (name.size() < 3 || name.substr(0, 2) != "sd") return false;
  for (char c : name.substr(2)) {
    if (c < 'a' || c > 'z') return false;
  }
  return true;
}

std::unique_ptr<DeviceWatcher> MakeUdevDeviceWatcher(std::filesystem::path root) {
  return std::make_unique<UdevDeviceWatcher>(std::move(root));
}

}  // namespace ririzuv
