// The additional property a run message may carry: a time-stamp value with its value format,
// printed before the message line. MessageRecord::additionalProperty points to one.
#pragma once

#include <cstdint>

class ValueFormat;

struct AdditionalMessageProperty {
  int32_t length;       // bytes of the value
  const char* data;     // the value as text
  ValueFormat* format;  // a clone of the value's format, owned
};
