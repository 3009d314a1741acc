// Base of the date encoders: the parts written (1 date, 2 time, 3 date and time).
#pragma once

#include <cstdint>

class DateEncoder {
 public:
  virtual ~DateEncoder() {}
  std::int32_t getParts() const { return parts_; }
  void setParts(std::int32_t parts) { parts_ = parts; }

 protected:
  std::int32_t parts_ = 3;
};
