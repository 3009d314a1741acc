// Tape control: the requests the tape file objects make of a tape drive, behind one small
// interface. The Linux form sends them to the driver (MTIOCTOP, MTIOCGET, one read or write per
// block); the tests install a form that keeps each volume in a file in the AWS tape format, with
// a clock of their own for the mount wait.
#pragma once

#include <sys/types.h>

#include <cstdint>

class VHCTapeControl {
 public:
  virtual ~VHCTapeControl() = default;
  // Whether the descriptor is a tape drive (the tape status request succeeds on it).
  virtual bool isTape(int descriptor) = 0;
  // Each answers 0, or the errno of the failed request.
  // Spaces over count tape marks forward (count > 0) or backward (count < 0; the tape stands
  // before the last mark passed).
  virtual int spaceFiles(int descriptor, int count) = 0;
  virtual int rewind(int descriptor) = 0;
  // Rewinds and unloads the volume; the drive is empty until the next one is mounted.
  virtual int unload(int descriptor) = 0;
  virtual int writeTapeMarks(int descriptor, int count) = 0;
  // Reads one block into at most length bytes: its byte count, 0 at a tape mark, -1 with errno.
  virtual ssize_t readBlock(int descriptor, void* buffer, size_t length) = 0;
  // Writes one block of length bytes: the count written (short at the end of the volume), -1
  // with errno.
  virtual ssize_t writeBlock(int descriptor, const void* buffer, size_t length) = 0;
  // Waits the seconds; 0, or the errno of the wait.
  virtual int sleepSeconds(int seconds) = 0;
};

// The process's tape control: the Linux form unless one was installed.
VHCTapeControl* vhctape_control();
// Installs a tape control (null: the Linux form again); the caller keeps it.
void vhctape_install_control(VHCTapeControl* control);
