// The engine's handler of value-conversion failures: maps the converter's status to the
// engine's conversion message for the target data type and, in record evaluation, raises it
// resumably so that the record-level error handling can take it.
#pragma once

#include <cstdint>

#include "common/ValueHandling/ConversionExceptionHandler.h"

class ConversionExceptionHandlerOfVarnholt : public ConversionExceptionHandler {
 public:
  ConversionExceptionHandlerOfVarnholt(int32_t sourceType, int32_t sourceDetail,
                                       int32_t targetType);
  // The engine code: 42 (no error), 72, 73, 74, 83, 561, 1024 or 2709.
  int handle(const ConversionStatus* status) override;

 private:
  int32_t targetType_;
};

// Whether a conversion error is raised as its message: the flag's value, or without a flag the
// raise flag of the calling thread's current value evaluation state (1 in a fresh state; 0 when
// the thread evaluates no record).
int vh_conversion_errors_raised(const int32_t* flag);
