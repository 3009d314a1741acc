// Enclosing-characters descriptions converted from one encoding into another, each distinct
// description once: the converter keeps every conversion it made (with a copy of the description
// it was made from) and answers a description met again from the stored result. Used by the
// encode-enclosed node when it works field by field and the data changes encoding.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/files/FileEncodingSpecHelper.h"

class EnclosingCharactersEncodingConversion;

class VHEnclosingCharactersUnicodeConverter {
 public:
  VHEnclosingCharactersUnicodeConverter(std::int32_t sourceEncoding, std::int32_t targetEncoding);
  // The same encodings and no conversions: each copy builds its own.
  VHEnclosingCharactersUnicodeConverter(const VHEnclosingCharactersUnicodeConverter& other);
  VHEnclosingCharactersUnicodeConverter& operator=(const VHEnclosingCharactersUnicodeConverter&) =
      delete;
  virtual ~VHEnclosingCharactersUnicodeConverter();

  // Replaces the description by its form in the target encoding (characters of targetWidth
  // bytes), converting it only the first time it is met.
  void convert(EncodedCharacterPairs* description, std::int32_t targetWidth);
  // How many distinct descriptions were converted.
  std::int32_t getConversionCount() const { return static_cast<std::int32_t>(conversions_.size()); }

 private:
  struct Conversion {
    EncodedCharacterPairs source;  // the description as it was given
    EnclosingCharactersEncodingConversion* conversion;  // owned
  };

  std::int32_t sourceEncoding_;
  std::int32_t targetEncoding_;
  std::vector<Conversion*> conversions_;  // owned, in order of first use
};
