// Base of the encoders that turn an intermediate form into a value (dates, digit strings).
#pragma once

class ValueEncoder {
 public:
  virtual ~ValueEncoder() {}
};
