// How the characters of a value are laid out in bytes: encoding id, code-unit size and byte order,
// shortest and longest character, and where an ASCII-range character's byte sits in a unit.
//
// Owned by exactly one character-based architecture; immutable after construction.
#pragma once

#include <cstdint>

#include "common/Generic/Utilities/Cloneable.h"
#include "common/Generic/Utilities/EncodingEnum.h"

class CharBasedEncodingInfo : public Cloneable {
 public:
  Cloneable* clone() const override = 0;
  // The same copy handed back through an out-parameter.
  void clone(CharBasedEncodingInfo*& copy) const {
    copy = static_cast<CharBasedEncodingInfo*>(clone());
  }
  virtual EncodingEnum getEncoding() const = 0;
  // The id that also says the byte order (UTF-16 and UTF-32 forms); others as getEncoding.
  virtual EncodingEnum getEncodingWithByteOrder() const { return getEncoding(); }

  std::int32_t getMinimumCharacterLength() const { return minimumCharacterLength_; }
  std::int32_t getMaximumCharacterLength() const { return maximumCharacterLength_; }
  bool isLittleEndian() const { return littleEndian_; }
  std::int32_t getCodeUnitSize() const { return codeUnitSize_; }
  std::int32_t getLowByteIndex() const { return lowByteIndex_; }

  // Same concrete class, same byte order and same encoding.
  bool isSameEncoding(const CharBasedEncodingInfo& other) const;
  // Moves over whole code units holding a blank.
  void skipBlanks(const unsigned char*& cursor, std::uint32_t& remaining) const;
  // Reads one code unit holding an ASCII digit into `digit` (the character, not its value).
  bool readDigit(const unsigned char*& cursor, std::uint32_t& remaining, char& digit) const;
  // Writes `byte` as one code unit.
  bool writeCharacter(unsigned char byte, unsigned char*& cursor, std::uint32_t& remaining) const;

 protected:
  CharBasedEncodingInfo() = default;
  CharBasedEncodingInfo(const CharBasedEncodingInfo&) = default;

  // True when the unit at `cursor` holds `byte` at the low-byte index and zeros elsewhere.
  bool unitHolds(const unsigned char* cursor, unsigned char byte) const;

  std::int32_t minimumCharacterLength_ = 1;
  std::int32_t maximumCharacterLength_ = 1;
  bool littleEndian_ = true;
  std::int32_t codeUnitSize_ = 1;
  std::int32_t lowByteIndex_ = 0;
};
