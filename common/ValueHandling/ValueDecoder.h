// Base of the decoders that turn a value into an intermediate form (dates, digit strings).
#pragma once

class ValueDecoder {
 public:
  virtual ~ValueDecoder() {}
};
