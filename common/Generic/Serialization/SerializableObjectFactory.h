// Makes the objects a loading stream meets, by class name.
#pragma once

#include <string>

class SerializableInterface;

class SerializableObjectFactory {
 public:
  virtual ~SerializableObjectFactory() = default;
  // A new object of the class, or null when the name is unknown.
  virtual SerializableInterface* create(const std::string& className) = 0;
};
