/*
 * Runs READ(10), WRITE(10) and INQUIRY on an open DriveHandle. Run refuses an invalid handle or a
 * short buffer. It passes exactly the transfer length to the backend and turns any exception into
 * false, showing the exception's text when a UiPort is given.
 */
#include "device/transport.h"

#include <exception>
#include <vector>

#include "form/ui_port.h"

namespace ririzuv {
namespace {

bool Run(const DriveHandle& handle, const ScsiCommand& command, std::span<uint8_t> data,
         UiPort* ui) {
  // The buffer may be larger than the transfer; only its first transfer_length bytes reach the
  // backend.
  if (!handle.valid() || data.size() < command.transfer_length) return false;
  try {
    return handle.io()->Execute(handle.fd(), command, data.first(command.transfer_length));
  } catch (const std::exception& e) {
    // With a null ui, the exception is swallowed silently and only false is returned.
    if (ui) ui->ShowMessage(e.what(), "Error", MessageIcon::kError);
  } catch (...) {
    if (ui) ui->ShowMessage("Unknown device error", "Error", MessageIcon::kError);
  }
  return false;
}

}  // namespace

DriveHandle OpenDriveHandle(DriveIo& io, unsigned drive_number, DriveAccess access) {
  // The handle is returned even when the open failed; valid() then reports false and error() holds
  // the cause.
  return DriveHandle(&io, io.Open(drive_number, access));
}

bool ReadSectors(const DriveHandle& handle, uint32_t lba, std::span<uint8_t> buffer, uint8_t count,
                 UiPort* ui) {
  return Run(handle, Read10Command(lba, count), buffer, ui);
}

bool WriteSectors(const DriveHandle& handle, uint32_t lba, std::span<const uint8_t> buffer,
                  uint8_t count, UiPort* ui) {
  // The backend interface takes a mutable span for both directions; a write never modifies it.
  std::vector<uint8_t> copy(buffer.begin(), buffer.end());
  return Run(handle, Write10Command(lba, count), copy, ui);
}

bool InquiryDevice(const DriveHandle& handle, std::span<uint8_t, 36> buffer, UiPort* ui) {
  // The 36-byte span type makes a buffer of the wrong size a compile error.
  return Run(handle, InquiryCommand(), buffer, ui);
}

}  // namespace ririzuv
