// Where a serialization stream's bytes go to and come from.
#pragma once

class SerializationArchive {
 public:
  virtual ~SerializationArchive() = default;
  // Copies the next length bytes into target; fewer left throws SerializationException code 0.
  virtual void readBytes(void* target, int length) = 0;
  virtual void writeBytes(const void* source, int length) = 0;
};
