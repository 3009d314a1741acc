// The comparison routine by data type; see vhcmfpt.h.
#include "engine/conversions/vhcmfpt.h"

#include "engine/api/vherrframe.h"
#include "engine/conversions/vhcmptyp.h"
#include "engine/conversions/vhdtypes.h"
#include "engine/tasks/vhtcsvc.h"

namespace {

// Comparison kinds of the containment (CT, NC) and pattern (MT, NM) operators.
bool isContainment(int32_t kind) { return kind == 9 || kind == 10; }
// As with containment, the plain and the negated kind share one routine; the caller inverts the
// answer.
bool isPattern(int32_t kind) { return kind == 11 || kind == 12; }

// The pattern match in the common shape: b is the compiled expression.
int matchPattern(const void* a, int32_t aLength, const void* b, int32_t) {
  // Adapter that gives vh_match_pattern the signature of ValueCompareRoutine; the const_cast is
  // needed because the matcher takes a non-const expression.
  return vh_match_pattern(a, aLength, const_cast<RegularExpression*>(
                                          static_cast<const RegularExpression*>(b)));
}

}  // namespace

// The kind matters only for character, datetime and edited numeric values. Other types get their
// ordering routine whatever kind is asked for, and containment is offered for character values
// alone.
ValueCompareRoutine vhcmfpt(int32_t dataType, int32_t length1, int32_t length2,
                            int32_t comparisonKind) {
  // Lengths 4 and 8 give 8, so a mixed code-10 pair selects vhcmpgf rather than the
  // single-precision routine.
  const int32_t length = length1 > length2 ? length1 : length2;
  switch (dataType) {
    case kTypeCharacter:
      if (isContainment(comparisonKind)) return vh_contains_bytes;
      if (isPattern(comparisonKind)) return matchPattern;
      return vh_compare_bytes;
    case kTypeNull:
    case kTypeLargeObject:
      return vh_compare_bytes;
    case kTypePacked:
      return vh_compare_packed;
    case kTypeSignedInteger:
      return vhcmpsi;
    case kTypeUnsignedInteger:
      return vhcmpui;
    case kTypeFloat:
      if (length == 4) return vh_compare_float;
      if (length == 8) return vhcmpgf;
      if (length == 16) return vhcmphf;
      // Relies on vhinterr not returning; otherwise a length such as 12 would run on into the
      // double case.
      vhinterr("VHCMFPT", 4);
    case kTypeDouble:
      return vh_compare_double;
    case kTypeDatetime:
      return isPattern(comparisonKind) ? matchPattern : vh_compare_bytes;
    case kTypeEditedNumeric:
      // Without a pattern kind the operands must be in exact decimal form, since vh_compare_xen
      // reads a sign byte first.
      return isPattern(comparisonKind) ? matchPattern : vh_compare_xen;
    case kTypeAlternateFloat:
      if (length == 4) return vhcmpsf;
      if (length == 8) return vhcmptf;
      vhinterr("VHCMFPT", 5);
    case kTypeBit:
      return vh_compare_bit_values;
    default:
      vhinterr("VHCMFPT", 1);
  }
}
