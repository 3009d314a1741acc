// An output channel for text: the record-layout generators write their descriptions through it.
// The interface has no state; the writer over an engine output file implements it.
#pragma once

#include <cstdint>
#include <string>

class SimpleWriter {
 public:
  virtual ~SimpleWriter() = default;
  // Begins the output (opens the target).
  virtual void open() = 0;
  // Writes out what is still buffered and ends the output.
  virtual void close() = 0;
  // Writes the bytes as they are.
  virtual void write(const char* bytes, int32_t length) = 0;
  // Writes the text followed by one "\n".
  virtual void writeLine(const std::string& text) = 0;
};
