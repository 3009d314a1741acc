// Code-unit walking shared by every character encoding info.
#include "common/ValueHandling/CharBasedEncodingInfo.h"

#include <cstring>
#include <typeinfo>

// Walks and writes text one code unit at a time, whatever the unit's width or byte order. A step
// that succeeds moves the cursor and the remaining byte count together by one unit; a step that
// fails leaves both untouched, so the caller can try something else at the same position.
bool CharBasedEncodingInfo::isSameEncoding(const CharBasedEncodingInfo& other) const {
  return typeid(*this) == typeid(other) && littleEndian_ == other.littleEndian_ &&
         getEncoding() == other.getEncoding();
}

bool CharBasedEncodingInfo::unitHolds(const unsigned char* cursor, unsigned char byte) const {
  for (std::int32_t i = 0; i < codeUnitSize_; ++i) {
    // With a four-byte unit and low-byte index 3, a blank matches only as 00 00 00 20.
    if (cursor[i] != (i == lowByteIndex_ ? byte : 0)) return false;
  }
  return true;
}

void CharBasedEncodingInfo::skipBlanks(const unsigned char*& cursor,
                                       std::uint32_t& remaining) const {
  std::uint32_t unit = static_cast<std::uint32_t>(codeUnitSize_);
  while (remaining >= unit && unitHolds(cursor, 0x20)) {
    cursor += unit;
    remaining -= unit;
  }
}

bool CharBasedEncodingInfo::readDigit(const unsigned char*& cursor, std::uint32_t& remaining,
                                      char& digit) const {
  std::uint32_t unit = static_cast<std::uint32_t>(codeUnitSize_);
  if (remaining < unit) return false;
  unsigned char byte = cursor[lowByteIndex_];
  // The range test sees the low byte alone; unitHolds then rejects a unit such as 01 30, which
  // ends like '0' but is another character.
  if (byte < '0' || byte > '9' || !unitHolds(cursor, byte)) return false;
  digit = static_cast<char>(byte);
  cursor += unit;
  remaining -= unit;
  return true;
}

bool CharBasedEncodingInfo::writeCharacter(unsigned char byte, unsigned char*& cursor,
                                           std::uint32_t& remaining) const {
  std::uint32_t unit = static_cast<std::uint32_t>(codeUnitSize_);
  if (remaining < unit) return false;
  std::memset(cursor, 0, unit);
  cursor[lowByteIndex_] = byte;
  cursor += unit;
  remaining -= unit;
  return true;
}
