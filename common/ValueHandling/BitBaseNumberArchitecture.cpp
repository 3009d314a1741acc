// Byte order of machine-word numbers: comparison and the big-endian converter wrappers.
#include "common/ValueHandling/BitBaseNumberArchitecture.h"

#include <typeinfo>

#include "common/ValueHandling/BinaryIntegerBigEndianToNativeConverter.h"
#include "common/ValueHandling/BinaryIntegerNativeToBigEndianConverter.h"

// Compares byte orders and, for byte order 1, puts a reversing wrapper around the converter being
// built. The typeid test comes first, so the reference cast cannot throw.
bool BitBaseNumberArchitecture::isSameArchitecture(const ValueArchitecture& other) const {
  if (typeid(*this) != typeid(other)) return false;
  return byteOrder_ == dynamic_cast<const BitBaseNumberArchitecture&>(other).byteOrder_;
}

void BitBaseNumberArchitecture::configureDecoding(ValueFormatConverter*& converter,
                                                  bool, std::uint32_t) const {
  // The caller's pointer is replaced by the wrapper, which deletes the previous converter in its
  // destructor.
  if (byteOrder_ == 1) converter = new BinaryIntegerBigEndianToNativeConverter(converter);
}

void BitBaseNumberArchitecture::configureEncoding(ValueFormatConverter*& converter,
                                                  bool, std::uint32_t) const {
  if (byteOrder_ == 1) converter = new BinaryIntegerNativeToBigEndianConverter(converter);
}
