// A source of bytes read in pieces (a file, a pipe, or a compressed stream over one of them).
#pragma once

#include <string>

class BasicExceptionMessage;

class InputByteStreamInterface {
 public:
  // Transfer statuses of read and write.
  static constexpr int kFailed = 0;
  static constexpr int kMore = 1;
  static constexpr int kMessageWaiting = 2;  // added to a status: data came, and a message too
  static constexpr int kEnd = 4;

  virtual ~InputByteStreamInterface() = default;
  // The source's name for messages.
  virtual bool getName(std::string& name) = 0;
  virtual bool open() = 0;
  // Address alignment and size unit (bytes) that transfers into the stream should keep.
  virtual int getAlignment() = 0;
  virtual int getTransferUnit() = 0;
  // Reads up to size bytes into buffer; count holds how many came. Returns a transfer status.
  virtual int read(void* buffer, int size, int& count) = 0;
  virtual bool close() = 0;
  // What went wrong, as a new message the caller owns; null when there is nothing to say.
  virtual BasicExceptionMessage* getErrorMessage() = 0;
};
