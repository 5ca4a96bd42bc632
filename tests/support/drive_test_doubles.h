// Small doubles around drives and volumes shared by the component tests.
#pragma once

#include <functional>
#include <vector>

#include "platform/drive_io.h"
#include "platform/volume_table.h"

namespace ririzuv::testing {

// Volumes a test lists by hand.
class FakeVolumes final : public VolumeTable {
 public:
  std::vector<Volume> List() const override { return volumes; }
  std::vector<Volume> volumes;
};

// Lets a test act at the moment a drive is opened (e.g. the window closing mid-detection).
class HookedIo final : public DriveIo {
 public:
  explicit HookedIo(DriveIo& inner) : inner_(inner) {}
  DriveOpenResult Open(unsigned drive, DriveAccess access) override {
    if (on_open) on_open(drive);
    return inner_.Open(drive, access);
  }
  bool Execute(int handle, const ScsiCommand& command, std::span<uint8_t> data) override {
    return inner_.Execute(handle, command, data);
  }
  void Close(int handle) override { inner_.Close(handle); }
  std::function<void(unsigned)> on_open;

 private:
  DriveIo& inner_;
};

}  // namespace ririzuv::testing
