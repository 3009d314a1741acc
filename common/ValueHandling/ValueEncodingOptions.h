// Base of the parameters a target architecture stores into a converter's conversion info.
#pragma once

class ValueEncodingOptions {
 public:
  virtual ~ValueEncodingOptions() {}
};
