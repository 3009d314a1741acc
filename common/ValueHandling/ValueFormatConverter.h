// Turns one value of a source format into a value of a target format.
//
// Every converter reports the same statuses, so callers never need to know which one they hold.
// On entry the source length is the value's byte count and the target length the room; a
// variable target gets the bytes written, a fixed one is filled whole and keeps the room.
// Decorators that read a prefixed value store the source bytes consumed.
#pragma once

#include <cstdint>

// Statuses of convert; from 65280 up are failures.
enum : unsigned {
  kConversionDone = 0,
  kConversionDigitsLost = 257,     // non-zero digits dropped
  kConversionTargetShort = 258,    // target too short or value out of range
  kConversionInvalidSource = 65282,
};

class ValueFormatConverter {
 public:
  virtual ~ValueFormatConverter() {}
  // True when the largest output for `inputLength` source bytes is known; it is stored.
  virtual bool getOutputLength(std::uint32_t inputLength, std::uint32_t& outputLength) = 0;
  // Converts one value and answers its status.
  virtual unsigned convert(const unsigned char* source, std::uint32_t& sourceLength,
                           unsigned char* target, std::uint32_t& targetLength) = 0;
};
