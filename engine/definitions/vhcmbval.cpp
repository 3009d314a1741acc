// The attributes of values combined from two values; see vhckltos.h.
#include <algorithm>
#include <cstring>

#include "engine/api/vhmem.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/definitions/vhckltos.h"
#include "engine/definitions/vhckmsg.h"
#include "engine/definitions/vhcmbtyp.h"
#include "engine/conversions/vhconvdf.h"

namespace {

// The larger of two null-indication states; 8 (mixed) when one side is 1 and the result is not.
int32_t combinedNullIndication(int32_t a, int32_t b) {
  const int32_t larger = std::max(a, b);
  // States 1 and 0 give 1, 0 and 2 give 2, but 1 and 2 give 8, because the larger state no longer
  // covers the side that is 1.
  if ((a == 1 || b == 1) && larger != 1) return 8;
  return larger;
}

}  // namespace

// The result must be a different object from both operands: its valid member is cleared before
// theirs are read. If either operand is invalid, nothing else in the result is written and no
// message is issued.
void vh_combine_value_types(const ValueAttributes* a, const ValueAttributes* b,
                            ValueAttributes* result, int op, const TextPosition* location) {
  result->valid = 0;
  if (a->valid != 1 || b->valid != 1) return;
  result->valid = 1;
  const int combined = vh_combine_formats(a, b, op, result);
  // 42 means the formats combine; another code is itself the number of the message to report.
  if (combined != 42) {
    vhck_report(combined, 32, location);
    result->valid = 0;
    return;
  }
  // A known length settles the occurrence; only an open length (0) needs the operands' occurrences
  // and counts.
  if (result->length != 0) {
    result->occurrence = 1;
    result->occurrenceCount = 0;
  } else {
    result->occurrence = vh_combine_occurrence(a->occurrence, b->occurrence);
    result->occurrenceCount = 0;
    if (result->occurrence == 3) {
      const int32_t countA = std::max(a->occurrenceCount, 1);
      const int32_t countB = std::max(b->occurrenceCount, 1);
      if (op >= 0) {
        // Only a character concatenation (op 0, type 0) adds the counts, less one: 3 and 2 give 4.
        // Other operators or types give 1.
        result->occurrenceCount = op != 0 || result->dataType != 0 ? 1 : countA + countB - 1;
      } else if (countA == countB) {
        result->occurrenceCount = countA;
      } else {
        // A choice between counts such as 2 and 3 has no single count, so the occurrence becomes 4
        // and the count stays 0.
        result->occurrence = 4;
      }
    }
  }
  // The conversions between the encodings of character values are not checked yet.
  result->encoding = a->encoding != 9 ? a->encoding : b->encoding;
  vh_combine_constant_ranges(a, b, result);
  result->nullable = a->nullable | b->nullable;
  result->usage = a->usage | b->usage;
  result->nullIndication = combinedNullIndication(a->nullIndication, b->nullIndication);
  if (a->hasProcessingFormat != 0 || b->hasProcessingFormat != 0) {
    // When both sides have a processing format, the type comes from a, while the length is the
    // larger of the two.
    const ValueAttributes* with = a->hasProcessingFormat != 0 ? a : b;
    result->hasProcessingFormat = 1;
    result->processingType = with->processingType;
    result->processingLength = std::max(a->processingLength, b->processingLength);
  }
}

void vh_combine_constant_ranges(const ValueAttributes* a, const ValueAttributes* b,
                                ValueAttributes* result) {
  result->constant.constantDigits = std::max(a->constant.constantDigits, b->constant.constantDigits);
  result->constant.constantDecimals =
      std::max(a->constant.constantDecimals, b->constant.constantDecimals);
  // The maxima are kept aside because the assignments of a whole constant below overwrite them.
  // With 5 digits and 0 decimals against 3 and 2, the result holds 5 and 2 whichever constant is
  // chosen.
  const int32_t digits = result->constant.constantDigits;
  const int32_t decimals = result->constant.constantDecimals;
  const bool hasA = a->constant.constantKind != 12;
  const bool hasB = b->constant.constantKind != 12;
  result->isConstant = 0;
  if (a->constant.constantKind == 16 || b->constant.constantKind == 16) {
    if (!hasA) {
      result->constant = b->constant;
    } else if (!hasB) {
      result->constant = a->constant;
    } else {
      double x = 0, y = 0;
      vh_constant_to_double(&a->constant, &x);
      vh_constant_to_double(&b->constant, &y);
      // Here the signed values decide, and a tie keeps a's constant.
      const ConstantAttributes& larger = x >= y ? a->constant : b->constant;
      const int32_t width = std::max(a->constant.textLength, b->constant.textLength);
      auto* text = static_cast<char*>(vhgtmps(width + 1));
      // The chosen text is set flush right in the longer width: "7.5" beside "-12.25" becomes
      // three blanks and "7.5", six characters in all.
      std::memset(text, ' ', static_cast<size_t>(width - larger.textLength));
      std::memcpy(text + width - larger.textLength, larger.pointer,
                  static_cast<size_t>(larger.textLength));
      result->constant = larger;
      // The copied constant still describes the unpadded text, so its kind, pointer and length
      // must be replaced together.
      result->constant.constantKind = 16;
      result->constant.pointer = text;
      result->constant.textLength = width;
    }
  } else {
    double x = 0, y = 0;
    const bool knownA = hasA && vh_constant_to_double(&a->constant, &x) != 0;
    const bool knownB = hasB && vh_constant_to_double(&b->constant, &y) != 0;
    if (!knownA && !knownB) {
      // Without a numeric value on either side there is nothing to compare, so a's constant goes
      // first, then b's.
      if (hasA) result->constant = a->constant;
      else if (hasB) result->constant = b->constant;
    } else if (!knownA) {
      result->constant = b->constant;
    } else if (!knownB) {
      result->constant = a->constant;
    } else {
      const double magnitudeA = x < 0 ? -x : x;
      const double magnitudeB = y < 0 ? -y : y;
      // Magnitude decides here, so -500 wins over 20. At equal magnitude a's constant is kept
      // unless its sign is negative: for -5 and 5, b's is taken.
      if (magnitudeA > magnitudeB) result->constant = a->constant;
      else if (magnitudeB > magnitudeA) result->constant = b->constant;
      else result->constant = a->constant.sign >= 0 ? a->constant : b->constant;
    }
  }
  result->constant.constantDigits = digits;
  result->constant.constantDecimals = decimals;
}
