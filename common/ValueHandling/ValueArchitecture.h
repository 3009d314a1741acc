// What the bytes of a value mean: the kind of data a ValueFormat describes.
//
// Every architecture answers its value type, compares itself with another, replays itself into a
// designator, writes its default value and may store parameters into (or wrap) a converter being
// built for it. Architectures own what they refer to; clone is a deep copy.
#pragma once

#include <cstdint>

#include "common/Generic/Utilities/Cloneable.h"

class ValueFormat;
class ValueFormatDesignator;
class ValueFormatConverter;

// Value types answered by getValueType.
enum : int {
  kValueTypeCharacter = 1,
  kValueTypeNumber = 2,
  kValueTypeDate = 3,
  kValueTypeBit = 4,
  kValueTypeRaw = 5,
  kValueTypeLargeObject = 6,
};

class ValueArchitecture : public Cloneable {
 public:
  Cloneable* clone() const override = 0;
  ~ValueArchitecture() override {}

  virtual int getValueType() const = 0;
  // True when the other is of the same concrete class; classes with parameters compare them too.
  virtual bool isSameArchitecture(const ValueArchitecture& other) const;
  // Calls the one designate operation that rebuilds a format like `format` (which owns this).
  virtual void designateInto(ValueFormatDesignator& designator, const ValueFormat& format) const = 0;
  virtual bool isInterpretedData() const { return true; }
  // Writes the default value into `length` bytes (base: zeros).
  virtual void fillDefault(unsigned char* buffer, std::uint32_t length) const;
  // Clears bytes a value does not use (base: nothing).
  virtual void clearUnusedBytes(unsigned char* buffer, std::uint32_t length) const {}
  // Stores source-side parameters into the converter being built, or wraps it; the flag and
  // length are the source format's.
  virtual void configureDecoding(ValueFormatConverter*& converter, bool fixedLength,
                                 std::uint32_t length) const {}
  // Stores target-side parameters into the converter being built, or wraps it; the flag and
  // length are the target format's.
  virtual void configureEncoding(ValueFormatConverter*& converter, bool fixedLength,
                                 std::uint32_t length) const {}
};
