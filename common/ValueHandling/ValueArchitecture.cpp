// Base answers of the value architecture interface.
#include "common/ValueHandling/ValueArchitecture.h"

#include <cstring>
#include <typeinfo>

// Compares architectures by their concrete class alone and fills default values with zero bytes,
// leaving the buffer untouched for length 0.
bool ValueArchitecture::isSameArchitecture(const ValueArchitecture& other) const {
  return typeid(*this) == typeid(other);
}

void ValueArchitecture::fillDefault(unsigned char* buffer, std::uint32_t length) const {
  if (length > 0) std::memset(buffer, 0, length);
}
