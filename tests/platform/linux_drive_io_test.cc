/*
 * Checks the Linux drive layer against a fake of its system calls: which /dev/sd node a drive
 * number opens and with which flags, how the SG_IO header is filled for read, write and inquiry,
 * when a command counts as succeeded, and how bad buffers and handles are refused before any
 * kernel call. The fake records each call and answers with configured results, so no real device
 * is touched.
 */
#include "platform/linux/linux_drive_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <scsi/sg.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/drive_open_text.h"

namespace ririzuv {
namespace {

// Records what would have gone to the kernel; the CDB and sense room are copied at call time
// because they live on the caller's stack.
class CapturingCalls final : public SgIoSystemCalls {
 public:
  // A failing open sets errno as the real call would, so the caller's error capture can be
  // checked; success always returns descriptor 7.
  int Open(const char* path, int flags) override {
    opened_path = path;
    opened_flags = flags;
    if (open_error != 0) {
      errno = open_error;
      return -1;
    }
    return 7;
  }
  int SgIo(int fd, sg_io_hdr* request) override {
    ++ioctl_calls;
    ioctl_fd = fd;
    // The header copy keeps only pointers into the caller's stack, so the CDB bytes are copied now
    // while they are still valid.
    header = *request;
    cdb.assign(request->cmdp, request->cmdp + request->cmd_len);
    // Writes the configured status fields back into the request, as the kernel does when a command
    // completes.
    request->status = reply_status;
    request->host_status = reply_host_status;
    request->driver_status = reply_driver_status;
    return ioctl_result;
  }
  int Close(int fd) override {
    closed.push_back(fd);
    return 0;
  }

  int open_error = 0;
  int ioctl_result = 0;
  uint8_t reply_status = 0;
  uint16_t reply_host_status = 0;
  uint16_t reply_driver_status = 0;

  std::string opened_path;
  int opened_flags = 0;
  int ioctl_calls = 0;
  int ioctl_fd = -1;
  sg_io_hdr header{};
  std::vector<uint8_t> cdb;
  std::vector<int> closed;
};

class LinuxDriveIoTest : public ::testing::Test {
 protected:
  CapturingCalls calls_;
  // io_ is declared after calls_ so the fake exists before io_ is built with a reference to it.
  LinuxDriveIo io_{calls_};
};

TEST_F(LinuxDriveIoTest, OpensTheKthSdDiskReadOnlyUnlessWriting) {
  struct Case {
    unsigned drive;
    DriveAccess access;
    const char* path;
    int access_mode;
  };
  // Drive numbers map to letters from a: 0 gives sda, 9 gives sdj, 15 gives sdp; only kReadWrite
  // opens O_RDWR.
  for (const Case& c : {Case{0, DriveAccess::kRead, "/dev/sda", O_RDONLY},
                        Case{1, DriveAccess::kReadWrite, "/dev/sdb", O_RDWR},
                        Case{9, DriveAccess::kRead, "/dev/sdj", O_RDONLY},
                        Case{15, DriveAccess::kRead, "/dev/sdp", O_RDONLY}}) {
    const DriveOpenResult opened = io_.Open(c.drive, c.access);
    EXPECT_TRUE(opened.ok());
    EXPECT_EQ(opened.handle, 7);
    EXPECT_EQ(opened.device, c.path);
    EXPECT_EQ(calls_.opened_path, c.path);
    EXPECT_EQ(calls_.opened_flags & O_ACCMODE, c.access_mode) << c.path;
    // Every open, in either mode, carries O_NONBLOCK and O_CLOEXEC.
    EXPECT_NE(calls_.opened_flags & O_NONBLOCK, 0);
    EXPECT_NE(calls_.opened_flags & O_CLOEXEC, 0);
  }
}

TEST_F(LinuxDriveIoTest, FailedOpenKeepsTheReasonAndThePath) {
  calls_.open_error = EACCES;
  const DriveOpenResult opened = io_.Open(1, DriveAccess::kRead);
  EXPECT_FALSE(opened.ok());
  EXPECT_EQ(opened.handle, -1);
  EXPECT_EQ(opened.error, EACCES);
  // A permission error gets a note of the access needed, which differs by mode; the ENOENT text
  // below has no such note.
  EXPECT_EQ(DriveOpenFailureText(opened, DriveAccess::kRead),
            "cannot open /dev/sdb: Permission denied (read access to the drive is needed)");
  EXPECT_EQ(DriveOpenFailureText(opened, DriveAccess::kReadWrite),
            "cannot open /dev/sdb: Permission denied (read and write access to the drive is "
            "needed)");

  calls_.open_error = ENOENT;
  EXPECT_EQ(DriveOpenFailureText(io_.Open(2, DriveAccess::kRead), DriveAccess::kRead),
            "cannot open /dev/sdc: No such file or directory");
}

TEST_F(LinuxDriveIoTest, DriveNumberBeyondTheLettersIsNoDevice) {
  // Drive 26 would need a letter past z, so it fails with ENODEV and no open call is made.
  const DriveOpenResult opened = io_.Open(26, DriveAccess::kRead);
  EXPECT_FALSE(opened.ok());
  EXPECT_EQ(opened.error, ENODEV);
  EXPECT_TRUE(calls_.opened_path.empty());
}

TEST_F(LinuxDriveIoTest, ReadCarriesCdbDirectionLengthBufferAndTimeoutInMilliseconds) {
  std::vector<uint8_t> sector(512);
  ASSERT_TRUE(io_.Execute(7, Read10Command(0x5FFF, 1), sector));

  EXPECT_EQ(calls_.ioctl_fd, 7);
  const sg_io_hdr& h = calls_.header;
  EXPECT_EQ(h.interface_id, 'S');
  // READ(10) CDB: opcode 0x28, LBA 0x5FFF big-endian in bytes 2 to 5, transfer length 1 in bytes 7
  // and 8.
  EXPECT_EQ(calls_.cdb,
            (std::vector<uint8_t>{0x28, 0x00, 0x00, 0x00, 0x5F, 0xFF, 0x00, 0x00, 0x01, 0x00}));
  EXPECT_EQ(h.dxfer_direction, SG_DXFER_FROM_DEV);
  EXPECT_EQ(h.dxfer_len, 512u);
  EXPECT_EQ(h.dxferp, sector.data());  // no copy: the kernel fills the caller's buffer
  // The timeout field is in milliseconds; read expects 3,000,000, write 1,000,000 and inquiry
  // 200,000.
  EXPECT_EQ(h.timeout, 3000u * 1000u);
  // At least 24 bytes of sense room must be offered with every request.
  EXPECT_GE(h.mx_sb_len, 24);
  EXPECT_NE(h.sbp, nullptr);
}

TEST_F(LinuxDriveIoTest, WriteAndInquiryKeepTheirDirectionLengthAndTimeout) {
  std::vector<uint8_t> sector(512);
  ASSERT_TRUE(io_.Execute(7, Write10Command(0x12345678, 1), sector));
  EXPECT_EQ(calls_.header.dxfer_direction, SG_DXFER_TO_DEV);
  EXPECT_EQ(calls_.header.dxfer_len, 512u);
  EXPECT_EQ(calls_.header.timeout, 1000u * 1000u);
  EXPECT_EQ(calls_.cdb[0], 0x2A);
  // WRITE(10) carries the LBA 0x12345678 big-endian in bytes 2 to 5, so byte 2 is 0x12 and byte 5
  // is 0x78.
  EXPECT_EQ(calls_.cdb[2], 0x12);
  EXPECT_EQ(calls_.cdb[5], 0x78);

  std::vector<uint8_t> inquiry(36);
  ASSERT_TRUE(io_.Execute(7, InquiryCommand(), inquiry));
  EXPECT_EQ(calls_.header.dxfer_direction, SG_DXFER_FROM_DEV);
  EXPECT_EQ(calls_.header.dxfer_len, 36u);
  EXPECT_EQ(calls_.header.timeout, 200u * 1000u);
  // INQUIRY puts its allocation length 36 in byte 4, matching the buffer handed in.
  EXPECT_EQ(calls_.cdb, (std::vector<uint8_t>{0x12, 0, 0, 0, 36, 0, 0, 0, 0, 0}));
}

TEST_F(LinuxDriveIoTest, SucceedsOnlyWhenTheCallAndTheCommandSucceed) {
  struct Case {
    const char* what;
    int ioctl_result;
    uint8_t status;
    uint16_t host_status;
    uint16_t driver_status;
    bool expected;
  };
  for (const Case& c : {
           // Per these cases, driver status 0x08 with GOOD status and zero host status still
           // succeeds, while a failed ioctl, CHECK CONDITION, any nonzero host status or driver
           // status 0x06 fails.
           Case{"all good", 0, 0, 0, 0, true},
           Case{"sense with GOOD status (recovered)", 0, 0, 0, 0x08, true},
           Case{"ioctl failed", -1, 0, 0, 0, false},
           Case{"CHECK CONDITION", 0, 0x02, 0, 0x08, false},
           Case{"host time-out", 0, 0, 0x03, 0, false},
           Case{"device gone", 0, 0, 0x01, 0, false},
           Case{"driver time-out", 0, 0, 0, 0x06, false},
       }) {
    calls_.ioctl_result = c.ioctl_result;
    calls_.reply_status = c.status;
    calls_.reply_host_status = c.host_status;
    calls_.reply_driver_status = c.driver_status;
    std::vector<uint8_t> sector(512);
    EXPECT_EQ(io_.Execute(7, Read10Command(17, 1), sector), c.expected) << c.what;
  }
}

TEST_F(LinuxDriveIoTest, RefusesABufferSmallerThanTheTransferWithoutCallingTheKernel) {
  std::vector<uint8_t> short_buffer(511);
  // 511 bytes is one short of the 512 a one-sector read moves.
  EXPECT_FALSE(io_.Execute(7, Read10Command(0, 1), short_buffer));
  std::vector<uint8_t> sector(512);
  // A negative handle is refused as well; neither call reaches SgIo, as ioctl_calls stays 0.
  EXPECT_FALSE(io_.Execute(-1, Read10Command(0, 1), sector));
  EXPECT_EQ(calls_.ioctl_calls, 0);
}

TEST_F(LinuxDriveIoTest, CloseClosesTheHandleOnce) {
  io_.Close(7);
  // Closing -1 is ignored, so only descriptor 7 reaches the close call.
  io_.Close(-1);
  EXPECT_EQ(calls_.closed, std::vector<int>{7});
}

}  // namespace
}  // namespace ririzuv
