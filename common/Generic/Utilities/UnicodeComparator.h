// Orders two Unicode texts: by a collator of the Unicode-services wrapper when one is open,
// else in code-point order. Handles byte order and alignment around the wrapper calls, in
// bounded chunks, so that comparisons of long fields allocate nothing.
#pragma once

#include <stdint.h>

#include <string>

#include "common/Generic/Utilities/Cloneable.h"

class IcuWrapper;
struct IcuCollatorHandle;
struct UnicodeComparisonContext;

class UnicodeComparator : public Cloneable {
 public:
  UnicodeComparator() = default;
  // Closes an open collator through the wrapper.
  ~UnicodeComparator() override;
  UnicodeComparator& operator=(const UnicodeComparator&) = delete;

  // A comparator with the same wrapper and its own duplicate of the collator.
  Cloneable* clone() const override;

  // Stores the wrapper (not owned); once only.
  void setWrapper(IcuWrapper* wrapper);
  // Opens the wrapper's collator; needs a wrapper and no open collator.
  void openCollator();
  bool isOk() const { return ok_; }
  std::string getErrorText() const { return errorText_; }

  // Each compares two texts of byte lengths a and b: negative, 0 or positive.
  // UTF-8 through the wrapper's collator.
  int compareUtf8(const void* a, const void* b, uint32_t lengthA, uint32_t lengthB);
  // UTF-16 in host order: the wrapper when present, else code-point order.
  int compareUtf16(const void* a, const void* b, uint32_t lengthA, uint32_t lengthB);
  // UTF-16 in the other byte order.
  int compareUtf16Swapped(const void* a, const void* b, uint32_t lengthA, uint32_t lengthB);
  // UTF-32 in host order, converted to UTF-16 chunk by chunk for the wrapper.
  int compareUtf32(const void* a, const void* b, uint32_t lengthA, uint32_t lengthB);
  // UTF-32 in the other byte order.
  int compareUtf32Swapped(const void* a, const void* b, uint32_t lengthA, uint32_t lengthB);
  // UTF-32LE in numeric order of the code points, without the wrapper.
  int compareUtf32LittleEndian(const void* a, const void* b, uint32_t lengthA, uint32_t lengthB);
  // Whether UTF-16 text a (host order) contains UTF-16 text b.
  bool containsUtf16(const void* a, const void* b, uint32_t lengthA, uint32_t lengthB);

 private:
  UnicodeComparator(const UnicodeComparator& other);

  // One pair of aligned, host-order UTF-16 chunks.
  int compareAlignedUtf16(const uint16_t* a, uint32_t lengthA, const uint16_t* b,
                          uint32_t lengthB);
  // UTF-16 texts copied (and swapped when asked) into aligned chunks.
  int compareUtf16Chunks(const uint8_t* a, const uint8_t* b, uint32_t lengthA, uint32_t lengthB,
                         bool swap);
  // UTF-32 texts converted to UTF-16 chunk by chunk.
  int compareUtf32Chunks(const uint8_t* a, const uint8_t* b, uint32_t lengthA, uint32_t lengthB,
                         bool swap);
  // Both texts (UTF-16 or UTF-32, swapped when asked) made host-order UTF-16 whole and
  // collated by the wrapper at once.
  int collateWhole(const uint8_t* a, const uint8_t* b, uint32_t lengthA, uint32_t lengthB,
                   bool swap, bool utf32);
  void requireWrapper(int line) const;

  IcuWrapper* wrapper_ = nullptr;           // not owned; null without collation
  IcuCollatorHandle* collator_ = nullptr;   // owned through the wrapper; null when none is open
  std::string errorText_;                   // of the last wrapper call
  bool ok_ = false;                         // success of the last call
};

// A comparator with no wrapper and no collator; the caller owns it.
UnicodeComparator* newUnicodeComparator();

// Plain compare functions of the engine's comparison nodes: first text, second text, the
// addresses of their lengths and of the pointer to the comparison context.
int unicode_compare_utf8(const void* a, const void* b, const uint32_t* lengthA,
                         const uint32_t* lengthB, UnicodeComparisonContext** context);
int unicode_compare_utf16(const void* a, const void* b, const uint32_t* lengthA,
                          const uint32_t* lengthB, UnicodeComparisonContext** context);
int unicode_compare_utf16_swapped(const void* a, const void* b, const uint32_t* lengthA,
                                  const uint32_t* lengthB, UnicodeComparisonContext** context);
int unicode_compare_utf32(const void* a, const void* b, const uint32_t* lengthA,
                          const uint32_t* lengthB, UnicodeComparisonContext** context);
int unicode_compare_utf32_swapped(const void* a, const void* b, const uint32_t* lengthA,
                                  const uint32_t* lengthB, UnicodeComparisonContext** context);
int unicode_compare_utf32le(const void* a, const void* b, const uint32_t* lengthA,
                            const uint32_t* lengthB, UnicodeComparisonContext** context);
int unicode_contains_utf16(const void* a, const void* b, const uint32_t* lengthA,
                           const uint32_t* lengthB, UnicodeComparisonContext** context);
