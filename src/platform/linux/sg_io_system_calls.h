// The three system calls the SG_IO drive backend makes, behind a seam so tests can capture the
// request the kernel would receive without a real disk.
#pragma once

struct sg_io_hdr;

namespace ririzuv {

class SgIoSystemCalls {
 public:
  virtual ~SgIoSystemCalls() = default;
  // Each returns what the system call returns and leaves the reason in errno, like the call.
  virtual int Open(const char* path, int flags) = 0;
  virtual int SgIo(int fd, sg_io_hdr* request) = 0;
  virtual int Close(int fd) = 0;
};

// open(2), ioctl(fd, SG_IO, ...) and close(2).
SgIoSystemCalls& RealSgIoSystemCalls();

}  // namespace ririzuv
