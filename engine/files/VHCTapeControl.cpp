// The Linux form of tape control; see VHCTapeControl.h.
#include "engine/files/VHCTapeControl.h"

#include <errno.h>
#include <sys/ioctl.h>
#include <sys/mtio.h>
#include <sys/select.h>
#include <unistd.h>

namespace {

// Carries out tape requests on Linux: positioning and tape marks go through here as one MTIOCTOP
// request, blocks through plain read and write, so that one call moves one block. Requests answer
// 0 or the errno instead of raising; the tape file objects turn that into their own codes.
// vhctape_control() hands out this form until another is installed, and the installed pointer is
// shared by the whole process.
int tapeOperation(int descriptor, short operation, int count) {
  struct mtop request {};
  request.mt_op = operation;
  request.mt_count = count;
  return ioctl(descriptor, MTIOCTOP, &request) == 0 ? 0 : errno;
}

class LinuxTapeControl : public VHCTapeControl {
 public:
  bool isTape(int descriptor) override {
    struct mtget status {};
    return ioctl(descriptor, MTIOCGET, &status) == 0;
  }
  int spaceFiles(int descriptor, int count) override {
    if (count == 0) return 0;
    // The sign picks the direction: -2 becomes MTBSF with a count of 2.
    return count > 0 ? tapeOperation(descriptor, MTFSF, count)
                     : tapeOperation(descriptor, MTBSF, -count);
  }
  int rewind(int descriptor) override { return tapeOperation(descriptor, MTREW, 1); }
  int unload(int descriptor) override { return tapeOperation(descriptor, MTOFFL, 1); }
  int writeTapeMarks(int descriptor, int count) override {
    return tapeOperation(descriptor, MTWEOF, count);
  }
  ssize_t readBlock(int descriptor, void* buffer, size_t length) override {
    ssize_t got;
    // A signal that interrupts the read before a block came is no error; the read is repeated.
    do {
      got = ::read(descriptor, buffer, length);
    } while (got < 0 && errno == EINTR);
    return got;
  }
  ssize_t writeBlock(int descriptor, const void* buffer, size_t length) override {
    ssize_t put;
    do {
      put = ::write(descriptor, buffer, length);
    } while (put < 0 && errno == EINTR);
    // The end of the volume: the driver takes nothing more.
    if (put < 0 && errno == ENOSPC) return 0;
    return put;
  }
  int sleepSeconds(int seconds) override {
    struct timeval delay {};
    delay.tv_sec = seconds;
    // select() with no descriptors is a plain wait; a signal cuts it short and comes back as
    // EINTR.
    return select(0, nullptr, nullptr, nullptr, &delay) < 0 ? errno : 0;
  }
};

LinuxTapeControl gLinux;
VHCTapeControl* gInstalled = nullptr;

}  // namespace

VHCTapeControl* vhctape_control() { return gInstalled != nullptr ? gInstalled : &gLinux; }

void vhctape_install_control(VHCTapeControl* control) { gInstalled = control; }
