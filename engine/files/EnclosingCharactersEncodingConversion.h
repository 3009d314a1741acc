// Enclosing characters (pairs of opening and closing characters of delimited data, already put
// into a field's encoding) converted into another encoding, once per pair list and encoding pair.
// A one-byte target gives the table form (a presence table and the closing byte of each opening
// byte); a wider one a list of converted pairs.
#pragma once

#include <cstdint>

#include "engine/files/FileEncodingSpecHelper.h"

class EnclosingCharactersEncodingConversion {
 public:
  // Converts the pairs from the source into the target encoding at once.
  EnclosingCharactersEncodingConversion(int32_t sourceEncoding, int32_t targetEncoding,
                                        const EncodedCharacterPairs* pairs, int32_t targetWidth);
  virtual ~EnclosingCharactersEncodingConversion();
  EnclosingCharactersEncodingConversion(const EnclosingCharactersEncodingConversion&) = delete;
  EnclosingCharactersEncodingConversion& operator=(const EnclosingCharactersEncodingConversion&) =
      delete;

  // The converted pairs.
  const EncodedCharacterPairs* result() const { return &result_; }
  // Whether the conversion was made for that very pair list (the same form, width and table or
  // list, not equal contents).
  bool sameInput(const EncodedCharacterPairs* pairs) const;

 private:
  void convertPair(const unsigned char* opening, int32_t openingLength,
                   const unsigned char* closing, int32_t closingLength);

  int32_t sourceEncoding_;
  int32_t targetEncoding_;
  int32_t targetWidth_;
  const EncodedCharacterPairs* input_;  // referenced
  EncodedCharacterPairs result_{};      // its list and strings from the general area
};
