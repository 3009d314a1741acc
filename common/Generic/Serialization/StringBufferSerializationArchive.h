// An archive in memory: written bytes collect in buffers (the first of 10000 bytes, each later
// one as large as the rest that did not fit plus 10000), and a text given to read from.
#pragma once

#include <string>
#include <vector>

#include "common/Generic/Serialization/SerializationArchive.h"

class StringBufferSerializationArchive : public virtual SerializationArchive {
 public:
  StringBufferSerializationArchive();

  void readBytes(void* target, int length) override;
  void writeBytes(const void* source, int length) override;

  // Every byte written, in order.
  void getContents(std::string& contents) const;
  // Makes a copy of contents the only buffer, to be read from its start.
  void setContents(const std::string& contents);
  // Bytes not read yet.
  int remaining() const { return static_cast<int>(current_.size()) - position_; }

 private:
  std::string current_;  // its capacity is the buffer's size; size() is what it holds
  int position_;         // read position in current_
  std::vector<std::string> earlier_;  // full buffers written before current_
  int total_;
};
