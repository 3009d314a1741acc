// Base of the parameters a source architecture stores into a converter's conversion info.
#pragma once

class ValueDecodingOptions {
 public:
  virtual ~ValueDecodingOptions() {}
};
