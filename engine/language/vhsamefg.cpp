// The same-format test; see vhsamefg.h.
#include "engine/language/vhsamefg.h"

#include <cstring>

#include "common/ValueHandling/DateMaskElement.h"
#include "common/ValueHandling/FieldEncodingDescriptor.h"
#include "engine/api/vherrframe.h"
#include "engine/definitions/vhfldtyp.h"
#include "engine/language/vhdte.h"
#include "engine/conversions/vhopcls.h"

namespace {

// The encoding test: the same charset and the same byte order (of the text, or of numbers
// written as text).
bool sameEncoding(const void* a, const void* b, bool numbersAsText) {
  // Both blocks must be FieldEncodingDescriptors, which the caller ensures by the class of the
  // type. Only the code and one of the two byte orders count; other differences are ignored.
  const auto* x = static_cast<const FieldEncodingDescriptor*>(a);
  const auto* y = static_cast<const FieldEncodingDescriptor*>(b);
  if (x->code != y->code) return false;
  return numbersAsText ? x->unicodeByteOrder == y->unicodeByteOrder
                       : x->characterByteOrder == y->characterByteOrder;
}

bool sameElements(const DateMaskElement* a, const DateMaskElement* b) {
  for (; a != nullptr && b != nullptr; a = a->next, b = b->next) {
    // For a literal this also compares the text lengths, since value is the length used below.
    if (a->kind != b->kind || a->value != b->value || a->digits != b->digits) return false;
    // Must come before the memcmp, which checks only a->text for null and relies on b->text being
    // present too.
    if (a->kind == kDateMaskLiteral &&
        (a->text == nullptr) != (b->text == nullptr)) {
      return false;
    }
    if (a->kind == kDateMaskLiteral && a->text != nullptr &&
        std::memcmp(a->text, b->text, static_cast<size_t>(a->value)) != 0) {
      return false;
    }
  }
  // Both lists have to end together: a mask of two elements differs from one of three that begins
  // with the same two.
  return a == nullptr && b == nullptr;
}

bool sameDates(const void* a, const void* b) {
  const auto* x = static_cast<const DateFormatNode*>(a);
  const auto* y = static_cast<const DateFormatNode*>(b);
  if (std::memcmp(x->words, y->words, sizeof x->words) != 0) return false;
  // Masks are compared by their elements, so two separately built masks can match, and a null mask
  // equals one with no elements.
  const DateMaskElement* ex = x->mask != nullptr ? x->mask->elements : nullptr;
  const DateMaskElement* ey = y->mask != nullptr ? y->mask->elements : nullptr;
  return sameElements(ex, ey);
}

}  // namespace

// The checks run from cheap to detailed. Missing details answer 0 even for bit and null formats,
// and since the types are equal by then, the class of type1 tells how to read both detail blocks.
int VHSAMEFG(int32_t type1, int32_t length1, const void* details1, int32_t type2,
             int32_t length2, const void* details2) {
  if (details1 == nullptr || details2 == nullptr) return 0;
  if (length1 != length2 || type1 != type2) return 0;
  switch (vhopcls(type1)) {
    case kClassCharacter:
      return sameEncoding(details1, details2, false) ? 1 : 0;
    case kClassDecimal:
      // Only the first four 32-bit words count for decimals, and only the first one for integers,
      // so the blocks must be at least that long.
      return std::memcmp(details1, details2, 4 * sizeof(int32_t)) == 0 ? 1 : 0;
    case kClassInteger:
      return std::memcmp(details1, details2, sizeof(int32_t)) == 0 ? 1 : 0;
    case kClassFloat:
    case kClassLargeObject:
      return 0;
    case kClassEdited:
    case kClassScientific:
      return sameEncoding(details1, details2, true) ? 1 : 0;
    case kClassDatetime:
      return sameDates(details1, details2) ? 1 : 0;
    default:
      // Bit and null formats carry nothing beyond their type and length.
      return 1;
  }
}
