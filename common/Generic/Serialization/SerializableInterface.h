// An object that writes and reads itself through one serialize operation.
#pragma once

#include <string>

class SerializationStream;

class SerializableInterface {
 public:
  virtual ~SerializableInterface() = default;
  // Calls the stream's typed operations in a fixed order: they write or load the fields.
  virtual void serialize(SerializationStream& stream) = 0;
  // The name a factory makes the class by.
  virtual void getClassName(std::string& name) const = 0;
};
