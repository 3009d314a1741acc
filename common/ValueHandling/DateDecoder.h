// Base of the date decoders.
#pragma once

class DateDecoder {
 public:
  virtual ~DateDecoder() {}
};
