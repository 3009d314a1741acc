// Byte-for-byte translation between ASCII (the full byte range read as ISO 8859-1) and one of
// the eleven EBCDIC code pages, through a constant 256-byte table.
#pragma once

#include <stdint.h>

#include "common/Generic/Utilities/EncodingEnum.h"

class EbcdicAsciiConverter {
 public:
  explicit EbcdicAsciiConverter(const unsigned char* table) : table_(table) {}

  // Translates every source byte; false (and a target length of 0, nothing written) when the
  // capacity in targetLength is smaller than the source. Source and target may be one buffer.
  bool convert(const unsigned char* source, uint32_t sourceLength, unsigned char* target,
               uint32_t* targetLength) const {
    if (*targetLength < sourceLength) {
      *targetLength = 0;
      return false;
    }
    for (uint32_t i = 0; i < sourceLength; ++i) target[i] = table_[source[i]];
    *targetLength = sourceLength;
    return true;
  }

 private:
  const unsigned char* table_;  // constant data, never owned
};

// A converter from ASCII (8) to an EBCDIC id 10-20, or from such an id to ASCII; any other pair
// is a broken invariant. The caller owns the result.
EbcdicAsciiConverter* newEbcdicAsciiConverter(EncodingEnum source, EncodingEnum target);

// The constant table of an EBCDIC id 10-20: to ASCII, or from ASCII. Any other id is a broken
// invariant.
const unsigned char* ebcdicAsciiTable(EncodingEnum ebcdic, bool toAscii);
