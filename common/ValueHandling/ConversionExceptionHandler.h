// What a value converter calls when a value cannot be converted: the handler answers the code
// to go on with (42 = no error).
#pragma once

#include <cstdint>

// The converter's status: its first word is the status code (258 overflow, 259 a negative value
// for an unsigned target, 65282 a value that cannot be interpreted).
struct ConversionStatus {
  int32_t code;
};

class ConversionExceptionHandler {
 public:
  virtual ~ConversionExceptionHandler() = default;
  virtual int handle(const ConversionStatus* status) = 0;
};
