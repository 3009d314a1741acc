// Enclosing-characters descriptions in another encoding; see VHEnclosingCharactersUnicodeConverter.h.
#include "engine/functions/VHEnclosingCharactersUnicodeConverter.h"

#include "engine/files/EnclosingCharactersEncodingConversion.h"

VHEnclosingCharactersUnicodeConverter::VHEnclosingCharactersUnicodeConverter(
    std::int32_t sourceEncoding, std::int32_t targetEncoding)
    : sourceEncoding_(sourceEncoding), targetEncoding_(targetEncoding) {}

VHEnclosingCharactersUnicodeConverter::VHEnclosingCharactersUnicodeConverter(
    const VHEnclosingCharactersUnicodeConverter& other)
    : sourceEncoding_(other.sourceEncoding_), targetEncoding_(other.targetEncoding_) {}

VHEnclosingCharactersUnicodeConverter::~VHEnclosingCharactersUnicodeConverter() {
  for (Conversion* entry : conversions_) {
    delete entry->conversion;
    delete entry;
  }
}

void VHEnclosingCharactersUnicodeConverter::convert(EncodedCharacterPairs* description,
                                                    std::int32_t targetWidth) {
  for (Conversion* entry : conversions_) {
    if (vhfileencodingspec_character_pairs_equal(&entry->source, description) != 0) {
      *description = *entry->conversion->result();
      return;
    }
  }
  // The conversion reads the description it is given later on: it gets the kept copy, which
  // stays as it was when the caller's description is overwritten below.
  auto* entry = new Conversion{*description, nullptr};
  entry->conversion = new EnclosingCharactersEncodingConversion(sourceEncoding_, targetEncoding_,
                                                                &entry->source, targetWidth);
  conversions_.push_back(entry);
  *description = *entry->conversion->result();
}
