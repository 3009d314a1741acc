// The tests' tape control: each volume of the drive is a file in the AWS tape format (every
// block led by a 6-byte header: its length and the previous block's, little-endian 16-bit, flags
// 0xA0 for a data block or 0x40 for a tape mark, and a zero byte), as Hercules' tape tools read
// them. The volumes are mounted in order; after an unload the next one is mounted once the mount
// wait has slept long enough, on the control's own clock. A volume may take a limited number of
// data blocks between two tape marks, after which the drive takes blocks short (end of volume).
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/files/VHCTapeControl.h"

class AwsTapeControl : public VHCTapeControl {
 public:
  explicit AwsTapeControl(std::vector<std::string> volumes) : volumes_(std::move(volumes)) {}

  // Data blocks a volume takes in its data section, after its first tape mark (0: no limit).
  int blocksPerVolume = 0;
  // Seconds the mount wait sleeps before the next volume is in the drive.
  int mountAfterSeconds = 60;
  // The waits asked, in seconds, and the volumes mounted so far (the first counts).
  std::vector<int> sleeps;
  int mounted() const { return current_ + 1; }

  bool isTape(int descriptor) override {
    struct stat own {};
    if (fstat(descriptor, &own) != 0) return false;
    for (const std::string& volume : volumes_) {
      struct stat other {};
      if (stat(volume.c_str(), &other) == 0 && other.st_dev == own.st_dev &&
          other.st_ino == own.st_ino) {
        return true;
      }
    }
    return false;
  }

  int spaceFiles(int descriptor, int count) override {
    if (!loaded_) return EIO;
    for (; count > 0; --count) {
      for (;;) {
        unsigned char header[6];
        if (::read(descriptor, header, 6) != 6) return EIO;
        if ((header[4] & 0x40) != 0) {
          previous_ = 0;
          break;
        }
        const int length = header[0] | (header[1] << 8);
        lseek(descriptor, length, SEEK_CUR);
        previous_ = length;
      }
    }
    for (; count < 0; ++count) {
      for (;;) {
        const off_t at = lseek(descriptor, 0, SEEK_CUR);
        if (at <= 0) return EIO;
        int before = previous_;
        unsigned char here[6];
        if (pread(descriptor, here, 6, at) == 6) before = here[2] | (here[3] << 8);
        const off_t back = at - 6 - before;
        unsigned char header[6];
        if (back < 0 || pread(descriptor, header, 6, back) != 6) return EIO;
        lseek(descriptor, back, SEEK_SET);
        previous_ = header[2] | (header[3] << 8);
        if ((header[4] & 0x40) != 0) break;  // before the mark
      }
    }
    return 0;
  }

  int rewind(int descriptor) override {
    if (!loaded_) return EIO;
    lseek(descriptor, 0, SEEK_SET);
    previous_ = 0;
    blocksSinceMark_ = 0;
    marks_ = 0;
    return 0;
  }

  int unload(int descriptor) override {
    lseek(descriptor, 0, SEEK_SET);
    drive_ = descriptor;
    loaded_ = false;
    waited_ = 0;
    return 0;
  }

  int writeTapeMarks(int descriptor, int count) override {
    if (!loaded_) return EIO;
    for (int i = 0; i < count; ++i) {
      const unsigned char header[6] = {0, 0, static_cast<unsigned char>(previous_ & 0xFF),
                                       static_cast<unsigned char>(previous_ >> 8), 0x40, 0};
      if (::write(descriptor, header, 6) != 6) return errno;
      previous_ = 0;
      ++marks_;
    }
    blocksSinceMark_ = 0;
    cut(descriptor);
    return 0;
  }

  ssize_t readBlock(int descriptor, void* buffer, size_t length) override {
    if (!loaded_) {
      errno = EIO;
      return -1;
    }
    unsigned char header[6];
    const ssize_t got = ::read(descriptor, header, 6);
    if (got == 0) return 0;  // the end of what was written reads as a tape mark
    if (got != 6) {
      errno = EIO;
      return -1;
    }
    if ((header[4] & 0x40) != 0) {
      previous_ = 0;
      return 0;
    }
    const size_t size = header[0] | (header[1] << 8);
    std::string block(size, '\0');
    if (::read(descriptor, block.data(), size) != static_cast<ssize_t>(size)) {
      errno = EIO;
      return -1;
    }
    previous_ = static_cast<int>(size);
    const size_t served = size < length ? size : length;
    block.copy(static_cast<char*>(buffer), served);
    return static_cast<ssize_t>(served);
  }

  ssize_t writeBlock(int descriptor, const void* buffer, size_t length) override {
    if (!loaded_) {
      errno = EIO;
      return -1;
    }
    if (blocksPerVolume > 0 && marks_ == 1 && blocksSinceMark_ >= blocksPerVolume) return 0;
    const unsigned char header[6] = {static_cast<unsigned char>(length & 0xFF),
                                     static_cast<unsigned char>(length >> 8),
                                     static_cast<unsigned char>(previous_ & 0xFF),
                                     static_cast<unsigned char>(previous_ >> 8), 0xA0, 0};
    if (::write(descriptor, header, 6) != 6) return -1;
    if (::write(descriptor, buffer, length) != static_cast<ssize_t>(length)) return -1;
    previous_ = static_cast<int>(length);
    ++blocksSinceMark_;
    cut(descriptor);
    return static_cast<ssize_t>(length);
  }

  int sleepSeconds(int seconds) override {
    sleeps.push_back(seconds);
    waited_ += seconds;
    if (!loaded_ && waited_ >= mountAfterSeconds &&
        current_ + 1 < static_cast<int>(volumes_.size())) {
      // The next volume goes into the drive: the tape's descriptor now reads and writes it.
      const int access = fcntl(drive_, F_GETFL) & O_ACCMODE;
      const int next = ::open(volumes_[static_cast<size_t>(current_) + 1].c_str(), access);
      if (next < 0) return errno;
      dup2(next, drive_);
      ::close(next);
      ++current_;
      loaded_ = true;
    }
    return 0;
  }

 private:
  // Writing on a tape ends it there: what stood behind is gone.
  void cut(int descriptor) {
    const off_t at = lseek(descriptor, 0, SEEK_CUR);
    if (at >= 0 && ftruncate(descriptor, at) != 0) {
      // A volume opened for reading cannot be cut; nothing was behind it anyway.
    }
  }

  std::vector<std::string> volumes_;
  int current_ = 0;
  bool loaded_ = true;
  int drive_ = -1;
  int previous_ = 0;
  int blocksSinceMark_ = 0;
  int marks_ = 0;  // tape marks written since the volume was rewound
  int waited_ = 0;
};
