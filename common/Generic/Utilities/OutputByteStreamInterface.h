// A target of bytes written in pieces.
#pragma once

#include <string>

class BasicExceptionMessage;

class OutputByteStreamInterface {
 public:
  virtual ~OutputByteStreamInterface() = default;
  // The target's name for messages.
  virtual bool getName(std::string& name) = 0;
  virtual bool open() = 0;
  // Address alignment and size unit (bytes) that transfers to the stream should keep.
  virtual int getAlignment() = 0;
  virtual int getTransferUnit() = 0;
  // Writes size bytes; count holds how many were taken. Returns a transfer status (0 failure,
  // 1 done, 4 end of data; 2 added when a message waits).
  virtual int write(const void* data, int size, int& count) = 0;
  virtual bool close() = 0;
  // What went wrong, as a new message the caller owns; null when there is nothing to say.
  virtual BasicExceptionMessage* getErrorMessage() = 0;
};
