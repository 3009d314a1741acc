// A format error of a serialization stream, thrown as a pointer that the catcher deletes.
// Codes: 0 fewer bytes left than a read asks for (or a negative length), 1 an object number
// beyond the next new one, 2 no object for a class name, 3 a bool byte neither "1" nor "0",
// 4 a double that is not representable, 5 the stream's version is too old for a class.
#pragma once

#include "common/Generic/Serialization/Exception.h"

class SerializationException : public Exception {
 public:
  explicit SerializationException(int code) : code_(code) {}
  int getCode() const { return code_; }

 private:
  int code_;
};
