// Enclosing characters in another encoding; see EnclosingCharactersEncodingConversion.h.
#include "engine/files/EnclosingCharactersEncodingConversion.h"

#include <cstring>

#include "engine/api/vhmem.h"

// Converts pairs of opening and closing characters while the object is being constructed, so
// result() is complete once the constructor returns. The input is either a linked list or a
// 256-entry table; both feed convertPair, which drops a pair unless both halves convert. Only the
// target width picks the output form: width 1 fills the byte table, and another width builds a
// list owned until destruction. The input is kept by address just for sameInput.
EnclosingCharactersEncodingConversion::EnclosingCharactersEncodingConversion(
    int32_t sourceEncoding, int32_t targetEncoding, const EncodedCharacterPairs* pairs,
    int32_t targetWidth)
    : sourceEncoding_(sourceEncoding),
      targetEncoding_(targetEncoding),
      targetWidth_(targetWidth),
      input_(pairs) {
  result_.form = targetWidth == 1 ? 0 : 1;
  result_.width = targetWidth;
  // A null input leaves an empty result whose form and width are already valid.
  if (pairs == nullptr) return;
  if (pairs->form == 1) {
    for (const EncodedCharacterPair* p = pairs->list; p != nullptr; p = p->next) {
      convertPair(p->opening, p->openingLength, p->closing, p->closingLength);
    }
  } else {
    for (int b = 0; b < 256; ++b) {
      if (pairs->present[b] == 0) continue;
      const unsigned char opening = static_cast<unsigned char>(b);
      const unsigned char closing = pairs->closingOf[b];
      convertPair(&opening, 1, &closing, 1);
    }
  }
}

EnclosingCharactersEncodingConversion::~EnclosingCharactersEncodingConversion() {
  EncodedCharacterPair* p = result_.list;
  while (p != nullptr) {
    // The link must be read first, because freeing p takes the record holding it.
    EncodedCharacterPair* next = p->next;
    if (p->opening != nullptr) vhfrmef(reinterpret_cast<void**>(&p->opening));
    if (p->closing != nullptr) vhfrmef(reinterpret_cast<void**>(&p->closing));
    vhfrmef(reinterpret_cast<void**>(&p));
    p = next;
  }
}

void EnclosingCharactersEncodingConversion::convertPair(const unsigned char* opening,
                                                        int32_t openingLength,
                                                        const unsigned char* closing,
                                                        int32_t closingLength) {
  int openingConverted = 0;
  int closingConverted = 0;
  unsigned char* open = vhfileencodingspec_convert(opening, openingLength, sourceEncoding_,
                                                   targetEncoding_, &openingConverted);
  unsigned char* close = vhfileencodingspec_convert(closing, closingLength, sourceEncoding_,
                                                    targetEncoding_, &closingConverted);
  // A character the target encoding cannot hold encloses nothing there.
  if (open == nullptr || close == nullptr || openingConverted <= 0 || closingConverted <= 0) {
    if (open != nullptr) vhfrmef(reinterpret_cast<void**>(&open));
    if (close != nullptr) vhfrmef(reinterpret_cast<void**>(&close));
    return;
  }
  if (targetWidth_ == 1) {
    // Only the first converted byte counts here. If two openings convert to the same byte, the
    // later pair's closing byte replaces the earlier one.
    result_.present[open[0]] = 1;
    result_.closingOf[open[0]] = close[0];
    vhfrmef(reinterpret_cast<void**>(&open));
    vhfrmef(reinterpret_cast<void**>(&close));
    return;
  }
  auto* pair = static_cast<EncodedCharacterPair*>(vhgtmef(sizeof(EncodedCharacterPair)));
  std::memset(pair, 0, sizeof *pair);
  // The pair takes over both converted strings, so they are not freed here as in the table branch.
  pair->opening = open;
  pair->openingLength = openingConverted;
  pair->closing = close;
  pair->closingLength = closingConverted;
  // Appending at the end keeps the input order; table input therefore yields ascending order of
  // source opening bytes.
  EncodedCharacterPair** end = &result_.list;
  while (*end != nullptr) end = &(*end)->next;
  *end = pair;
}

bool EnclosingCharactersEncodingConversion::sameInput(const EncodedCharacterPairs* pairs) const {
  // The tables live in the pair list's own record: the same list is the same record.
  return pairs == input_;
}
