// The stream's version is below what a class requires (code 5).
#pragma once

#include "common/Generic/Serialization/SerializationException.h"

class SerializationUnsupportedException : public SerializationException {
 public:
  SerializationUnsupportedException() : SerializationException(5) {}
};
