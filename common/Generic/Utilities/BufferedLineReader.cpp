// Line reader; see BufferedLineReader.h.
#include "common/Generic/Utilities/BufferedLineReader.h"

#include <cstring>
#include <new>

#include "common/Generic/System/StreamSystemObject.h"
#include "common/Generic/Utilities/InternalError.h"

namespace {
bool isLineEnd(char c) { return c == '\r' || c == '\n'; }
}  // namespace

BufferedLineReader::BufferedLineReader(int bufferSize)
    : buffer_(bufferSize > 0 ? new (std::nothrow) char[static_cast<size_t>(bufferSize)] : nullptr),
      size_(bufferSize),
      position_(buffer_) {
  if (buffer_ == nullptr) reportInternalError("BufferedLineReader", 35);
}

BufferedLineReader::~BufferedLineReader() {
  delete[] buffer_;
  if (owns_ && stream_ != nullptr) {
    stream_->close();
    delete stream_;
  }
}

void BufferedLineReader::recordStreamError() {
  stream_->getLastError(errorText_, errorCode_);
  atEnd_ = true;
}

bool BufferedLineReader::fill() {
  // The unread bytes slide to the front before the room is computed, so all free space lies behind
  // them; memmove because both ranges may overlap.
  if (valid_ > 0 && position_ != buffer_) std::memmove(buffer_, position_, valid_);
  position_ = buffer_;
  int free = size_ - valid_;
  if (free > 0 && !atEnd_) {
    int64_t n = stream_->read(buffer_ + valid_, free);
    if (n < 0) {
      recordStreamError();
      return false;
    }
    // A read of 0 bytes is the end of the stream; bytes still buffered stay available as lines.
    if (n == 0) atEnd_ = true;
    valid_ += static_cast<int>(n);
  }
  return true;
}

void BufferedLineReader::skipLineEnds() {
  for (;;) {
    while (valid_ > 0 && isLineEnd(*position_)) {
      ++position_;
      --valid_;
    }
    if (valid_ > 0 || atEnd_) return;
    if (!fill()) return;
    if (valid_ == 0) return;
  }
}

bool BufferedLineReader::findLineEnd(uint32_t scanned) {
  for (uint32_t i = scanned; i < static_cast<uint32_t>(valid_); ++i) {
    if (isLineEnd(position_[i])) {
      lineLength_ = i;
      return true;
    }
  }
  // With no line end, all valid bytes count as the line: the last line, a full-buffer piece, or
  // the offset where completeLine resumes its scan.
  lineLength_ = static_cast<uint32_t>(valid_);
  return false;
}

void BufferedLineReader::attach(StreamSystemObject* stream, bool owns) {
  stream_ = stream;
  owns_ = owns;
  valid_ = 0;
  atEnd_ = false;
  errorText_.clear();
  errorCode_ = 0;
  position_ = buffer_;
  lineLength_ = 0;
  if (!stream->isOpen()) {
    recordStreamError();
    // The null position turns later nextLine calls into no-ops.
    position_ = nullptr;
    return;
  }
  if (!fill()) return;
  skipLineEnds();
  completeLine();
}

void BufferedLineReader::completeLine() {
  if (findLineEnd(0)) return;
  // A partial line: read more behind it, as long as it still fits in the buffer.
  while (!atEnd_ && valid_ < size_) {
    // Counted from position_, so it survives the move in fill. With "abc" buffered and "de\n" read
    // behind it, the scan resumes at 3 and finds the end at 5.
    uint32_t scanned = lineLength_;
    if (!fill()) return;
    if (findLineEnd(scanned)) return;
  }
}

void BufferedLineReader::nextLine() {
  if (position_ == nullptr) return;
  // Steps over the text only; skipLineEnds drops the line ends. With a 4-byte buffer, "abcdef\n"
  // gives "abcd", then "ef".
  position_ += lineLength_;
  valid_ -= static_cast<int>(lineLength_);
  lineLength_ = 0;
  skipLineEnds();
  completeLine();
}
