// What a value converter calls when a value cannot be converted: the handler answers the code
// to go on with (42 = no error).
#pragma once

#include "common/ValueHandling/ConversionStatus.h"

// The handler is given the converter's status (258 overflow, 259 a negative value for an
// unsigned target, 65282 a value that cannot be interpreted).

class ConversionExceptionHandler {
 public:
  virtual ~ConversionExceptionHandler() = default;
  virtual int handle(const ConversionStatus* status) = 0;
};
