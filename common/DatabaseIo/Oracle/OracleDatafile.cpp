// Segments and datafiles of the direct read.
#include "common/DatabaseIo/Oracle/OracleDatafile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/MessageFormatting/StatusMessage.h"

namespace {
// Reads whole blocks of a datafile through one read-only descriptor, and refuses impossible header
// block numbers for a segment. open() has to succeed before read() or readAt() can deliver
// anything. read() moves the descriptor's offset and tracks it in position_, so it is for one
// thread at a time; readAt() uses neither and can run beside it. Both pass the end of a completed
// read to noteRead().
const char kSource[] = "HalvornEngine/implementation/DatabaseIo/Oracle/OracleDatafile";
}

void OracleTableSegment::headerBlock(int32_t block) {
  if (block <= 0) {
    throwRuntimeExceptionWithStatus("headerBlock > 0", kSource, "OracleTableSegment::headerBlock");
  }
  headerBlock_ = block;
}

OracleDatafile::OracleDatafile(int32_t fileNumber, int32_t relativeFileNumber,
                               int32_t tablespaceNumber, int32_t blockSize,
                               const std::string& name)
    : fileNumber_(fileNumber),
      relativeFile_(relativeFileNumber),
      tablespace_(tablespaceNumber),
      blockSize_(blockSize),
      name_(name) {}

OracleDatafile::~OracleDatafile() { close(); }

bool OracleDatafile::isReadable() {
  if (isOpen()) return true;
  if (::access(name_.c_str(), R_OK) == 0) return true;
  errorCode_ = errno;
  return false;
}

bool OracleDatafile::open() {
  if (isOpen()) return true;
  fd_ = ::open(name_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) {
    errorCode_ = errno;
    return false;
  }
  // A new descriptor starts at offset 0, so a first read of block 0 needs no seek.
  position_ = 0;
  return true;
}

bool OracleDatafile::read(uint32_t block, unsigned char* buffer, uint32_t count) {
  if (!isOpen()) {
    throwRuntimeExceptionWithStatus("m_fileStreamPtr != NULL", kSource, "OracleDatafile::read");
  }
  // Widened before multiplying: with 8192-byte blocks, block 524288 starts at byte 4294967296,
  // which does not fit in 32 bits.
  const int64_t offset = static_cast<int64_t>(block) * blockSize_;
  if (position_ != offset) {
    if (::lseek(fd_, offset, SEEK_SET) != offset) {
      errorCode_ = errno;
      position_ = -1;
      return false;
    }
    position_ = offset;
  }
  const size_t wanted = static_cast<size_t>(count) * static_cast<size_t>(blockSize_);
  size_t done = 0;
  while (done < wanted) {
    const ssize_t n = ::read(fd_, buffer + done, wanted - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      errorCode_ = n < 0 ? errno : 0;
      // Part of the range may already have been read, so the offset is no longer known; -1 equals
      // no block's offset and makes the next read seek.
      position_ = -1;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  position_ += static_cast<int64_t>(done);
  noteRead(static_cast<uint64_t>(position_));
  return true;
}

// A failed exchange reloads seen, so the loop ends once another thread has stored an end at least
// as large, and the mark never goes down.
void OracleDatafile::noteRead(uint64_t end) const {
  uint64_t seen = furthest_.load(std::memory_order_relaxed);
  while (end > seen && !furthest_.compare_exchange_weak(seen, end, std::memory_order_relaxed)) {
  }
}

bool OracleDatafile::readAt(uint32_t block, unsigned char* buffer, uint32_t count,
                            int32_t& error) const {
  error = 0;
  if (!isOpen()) return false;
  const int64_t offset = static_cast<int64_t>(block) * blockSize_;
  const size_t wanted = static_cast<size_t>(count) * static_cast<size_t>(blockSize_);
  size_t done = 0;
  while (done < wanted) {
    // pread leaves the descriptor's offset alone, so position_ stays right for read().
    const ssize_t n = ::pread(fd_, buffer + done, wanted - done,
                              static_cast<off_t>(offset + static_cast<int64_t>(done)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : 0;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  noteRead(static_cast<uint64_t>(offset) + done);
  return true;
}

void OracleDatafile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  position_ = -1;
}

// Code 0 stands for a read that met the end of the file, so the text has meaning only after a call
// that failed.
std::string OracleDatafile::getErrorMessage() const {
  return errorCode_ != 0 ? std::strerror(errorCode_) : "end of file";
}
