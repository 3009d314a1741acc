// The combined type of two values; see vhcombf.h.
#include "engine/conversions/vhcombf.h"

#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/DateMaskElement.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/conversions/vhdtpair.h"
#include "engine/conversions/vhedate.h"
#include "engine/conversions/vhfldatt.h"
#include "engine/language/vhdte.h"
#include "engine/conversions/vhopcls.h"

namespace {

// Decides whether two values can form one conditional value, and which type, format information,
// scale, length and digit counts the result takes. Two 23 by 23 tables settle the type pair, and
// for datetimes the masks then decide as well. vhcombf drives the full combination: it gets type
// and information through vh_combine_types, then the scale, then the length converted to that type
// and scale, and last the digits. Its result is read as well as written, since a type other than
// 12 or a nonzero length set by the caller is kept. Success is status 42.
constexpr int32_t kNone = 12;

// The result type of a pair (row: first, column: second); 12 none.
constexpr int8_t kResultType[23][23] = {
    { 0, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12,  0, 12, 12},
    {12,  1,  2,  3,  4,  5,  6,  7,  2,  1, 10, 11, 12,  1,  2, 16, 16, 12, 18, 12,  1, 12, 22},
    {12,  2,  2,  3,  4,  5,  6,  2,  2,  2, 10, 11, 12,  2,  2, 16, 16, 12,  2, 12,  2, 12, 22},
    {12,  3,  3,  3,  4,  5,  6,  3,  3,  3, 10, 11, 12,  3,  3, 16, 16, 12,  3, 12,  3, 12, 22},
    {12,  4,  4,  4,  4,  5,  6,  4,  4,  4, 10, 11, 12,  4,  4, 16, 16, 12,  4, 12,  4, 12, 22},
    {12,  5,  5,  5,  5,  5,  6,  5,  5,  5, 10, 11, 12,  5,  5, 16, 16, 12,  5, 12,  5, 12, 22},
    {12,  6,  6,  6,  6,  6,  6,  6,  6,  6, 10, 11, 12,  6,  6, 16, 16, 12,  6, 12,  6, 12, 22},
    {12,  7,  2,  3,  4,  5,  6,  7,  7,  7, 10, 11, 12,  7,  7, 16, 16, 12,  7, 12,  7, 12, 22},
    {12,  2,  2,  3,  4,  5,  6,  7,  8,  8, 10, 11, 12,  8,  8, 16, 16, 17, 18, 12,  8, 12, 22},
    {12,  1,  2,  3,  4,  5,  6,  7,  8,  9, 10, 11, 12,  9,  8, 16, 16, 17, 18, 12,  9, 12, 22},
    {12, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 11, 12, 10, 10, 16, 16, 17, 10, 12, 10, 12, 22},
    {12, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 12, 11, 11, 16, 16, 17, 11, 12, 11, 12, 22},
    {12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12},
    {12,  1,  2,  3,  4,  5,  6,  7,  8,  9, 10, 11, 12, 13, 14, 16, 16, 17, 18, 12, 16, 12, 22},
    {12,  2,  2,  3,  4,  5,  6,  7,  8,  8, 10, 11, 12, 14, 14, 16, 16, 17, 18, 12, 16, 12, 22},
    {12, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 12, 16, 16, 15, 16, 12, 16, 12, 15, 12, 22},
    {12, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 12, 16, 16, 16, 16, 12, 16, 12, 16, 12, 22},
    {12, 12, 12, 12, 12, 12, 12, 12, 17, 17, 17, 17, 12, 17, 17, 12, 12, 17, 12, 12, 12, 12, 12},
    {12, 18,  2,  3,  4,  5,  6,  7, 18, 18, 10, 11, 12, 18, 18, 16, 16, 12, 18, 12, 18, 12, 22},
    {12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 19, 19, 12, 12},
    { 0,  1,  2,  3,  4,  5,  6,  7,  8,  9, 10, 11, 12, 16, 16, 15, 16, 12, 18, 19, 20, 21, 22},
    {12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 21, 21, 12},
    {12, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 12, 22, 22, 22, 22, 12, 22, 12, 22, 12, 22}};

// 1 when the pair may form one conditional value.
constexpr int8_t kCombinable[23][23] = {
    { 1,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  1,  0,  0},
    { 0,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  0,  1,  1,  1,  1,  0,  1,  0,  1,  0,  1},
    { 0,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  0,  1,  1,  1,  1,  0,  1,  0,  1,  0,  1},
    { 0,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  0,  1,  1,  1,  1,  0,  1,  0,  1,  0,  1},
    { 0,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  0,  1,  1,  1,  1,  0,  1,  0,  1,  0,  1},
    { 0,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  0,  1,  1,  1,  1,  0,  1,  0,  1,  0,  1},
    { 0,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  0,  1,  1,  1,  1,  0,  1,  0,  1,  0,  1},
    { 0,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  0,  1,  1,  1,  1,  0,  1,  0,  1,  0,  1},
    { 0,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  0,  1,  1,  1,  1,  1,  1,  0,  1,  0,  1},
    { 0,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  0,  1,  1,  1,  1,  1,  1,  0,  1,  0,  1},
    { 0,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  0,  1,  1,  1,  1,  1,  1,  0,  1,  0,  1},
    { 0,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  0,  1,  1,  1,  1,  1,  1,  0,  1,  0,  1},
    { 0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0},
    { 0,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  0,  1,  1,  1,  1,  1,  1,  0,  1,  0,  1},
    { 0,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  0,  1,  1,  1,  1,  1,  1,  0,  1,  0,  1},
    { 0,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  0,  1,  1,  1,  1,  1,  1,  0,  1,  0,  1},
    { 0,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  0,  1,  1,  1,  1,  1,  1,  0,  1,  0,  1},
    { 0,  0,  0,  0,  0,  0,  0,  0,  1,  1,  1,  1,  0,  1,  1,  1,  1,  1,  0,  0,  0,  0,  1},
    { 0,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  0,  1,  1,  1,  1,  0,  1,  0,  1,  0,  1},
    { 0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  1,  1,  0,  0},
    { 1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  0,  1,  1,  1,  1,  0,  1,  1,  1,  1,  1},
    { 0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  1,  1,  0},
    { 0,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  0,  1,  1,  1,  1,  1,  1,  0,  1,  0,  1}};

// Guards the table lookups: both tables have 23 rows and columns, so a type outside 0 to 22 would
// index past them.
bool known(int32_t type) { return type >= 0 && type <= 22; }

// A datetime value's format settings are its date-format node.
const DateMaskElement* maskOf(const void* information) {
  return vh_datetime_format_elements(information);
}

// A datetime pair needs masks that share a part; a datetime with another type needs a mask of a
// single part.
bool datetimePairAllowed(int32_t a, const void* ai, int32_t b, const void* bi) {
  // Two datetimes combine when either has no mask or when vhcmbdtf finds a mask for both; a null
  // from it refuses the pair.
  if (a == 15 && b == 15) {
    const DateMaskElement* ma = maskOf(ai);
    const DateMaskElement* mb = maskOf(bi);
    return ma == nullptr || mb == nullptr || vhcmbdtf(ma, mb) != nullptr;
  }
  // Without a datetime in the pair the information is never read as a mask, so it may describe any
  // other kind of format.
  if (a != 15 && b != 15) return true;
  if (a == 20 || b == 20) return true;
  // Only the datetime side is read as a mask. A datetime without one leaves the count at 0 and is
  // allowed.
  const DateMaskElement* m = maskOf(a == 15 ? ai : bi);
  int parts = 0;
  for (; m != nullptr; m = m->next) {
    // Nodes of kind 1 don't count as parts: a mask of kinds 2, 1, 2 has two parts and is refused,
    // while 2, 1 has one and passes.
    if (m->kind != 1) ++parts;
  }
  return parts <= 1;
}

}  // namespace

// Looks at the types alone, so it can name a type for a pair that vh_types_combinable refuses: 15
// with 16 gives 16 here even when the datetime's mask has several parts. An unknown type gives 12.
int32_t vh_combined_type(int32_t first, int32_t second) {
  if (!known(first) || !known(second)) return kNone;
  return kResultType[first][second];
}

// Tests run from cheap to specific: range, both tables, then the masks. Types 16 and 17, for
// example, are marked combinable but have result type 12, so the answer is 0.
int vh_types_combinable(int32_t firstType, const void* firstInformation, int32_t secondType,
                        const void* secondInformation) {
  if (!known(firstType) || !known(secondType)) return 0;
  // A pair the combinability table allows but that has no result type is refused here, so that
  // it never reaches the combination's stop.
  if (kCombinable[firstType][secondType] == 0 || kResultType[firstType][secondType] == kNone) {
    return 0;
  }
  return datetimePairAllowed(firstType, firstInformation, secondType, secondInformation) ? 1 : 0;
}

// Both outputs are written on every path; a refused pair leaves type 12 and null information. On
// success the information may be the very pointer passed in for one operand, so it must not be
// treated as a separate object.
int vh_combine_types(int32_t firstType, void* firstInformation, int32_t secondType,
                     void* secondInformation, int32_t* resultType, void** resultInformation) {
  if (vh_types_combinable(firstType, firstInformation, secondType, secondInformation) == 0) {
    *resultType = kNone;
    *resultInformation = nullptr;
    return kCombineIncompatible;
  }
  const int32_t r = kResultType[firstType][secondType];
  *resultType = r;
  // Equal types merge their formats through vhcombfg, normally only when both have one; type 0
  // goes there with just one, so one argument can be null. Unequal types take the information of
  // the operand whose type won. If neither won, as with 15 and 1 giving 16, no format fits and the
  // information is null.
  if (firstType == secondType) {
    if (firstInformation != nullptr && secondInformation != nullptr) {
      *resultInformation = vhcombfg(r, firstInformation, secondInformation);
    } else if (r == 0 && (firstInformation != nullptr || secondInformation != nullptr)) {
      *resultInformation = vhcombfg(0, firstInformation, secondInformation);
    } else {
      *resultInformation = nullptr;
    }
  } else if (r == firstType) {
    *resultInformation = firstInformation;
  } else if (r == secondType) {
    *resultInformation = secondInformation;
  } else {
    *resultInformation = nullptr;
  }
  return 42;
}

int vhcombf(const ValueAttributes* first, const ValueAttributes* second, CombinedAttributes* result,
            int computeScale, const int32_t* lengthSum) {
  const auto a = static_cast<int32_t>(first->dataType);
  const auto b = static_cast<int32_t>(second->dataType);
  // Type 12 on entry asks for a type to be chosen. With any other type the compatibility check is
  // skipped and the caller's information stays as it is.
  if (result->dataType == kNone) {
    const int status =
        vh_combine_types(a, first->format, b, second->format, &result->dataType, &result->information);
    if (status != 42) return status;
    if (result->dataType == kNone) reportInternalError("vhcombf", __LINE__);
  }
  // A negative decimals value counts as scale 0 here; the digit step at the end uses the raw
  // values.
  const int32_t aScale = first->decimals > 0 ? first->decimals : 0;
  const int32_t bScale = second->decimals > 0 ? second->decimals : 0;
  result->scale = 0;
  if (computeScale != 0) {
    // A null operand leaves the scale to the other one. Two decimal or integer operands take the
    // smaller scale, so 2 and 4 give 2; other classes keep 0.
    const int ca = vhopcls(a);
    const int cb = vhopcls(b);
    if (ca == kClassNull) result->scale = bScale;
    else if (cb == kClassNull) result->scale = aScale;
    else if ((ca == kClassDecimal || ca == kClassInteger) && (cb == kClassDecimal || cb == kClassInteger))
      result->scale = aScale < bScale ? aScale : bScale;
  }
  // A nonzero length on entry is kept, and exact is then left untouched too. The conversion below
  // needs the result's type and scale, so both must be settled before this point.
  if (result->length == 0) {
    int32_t exactA = 1;
    int32_t exactB = 1;
    int32_t na = a == 20 ? 0 : vhcvdtl(a, first->format, first->length, aScale, result->dataType,
                                       result->scale, &exactA);
    int32_t nb = b == 20 ? 0 : vhcvdtl(b, second->format, second->length, bScale, result->dataType,
                                       result->scale, &exactB);
    // A null operand has no length of its own and borrows the other's, so it never decides the
    // larger of the two. Two nulls both stay at 0.
    if (a == 20) na = nb;
    if (b == 20) nb = na;
    result->exact = exactA != 0 && exactB != 0 ? 1 : 0;
    if (vhopcls(result->dataType) == kClassInteger) {
      // An integer result that drops decimals is refused once the converted length reaches 9:
      // scale 2 going to 0 passes at length 8 and fails at 9. The type, information, scale and
      // exact flag have been set by then, so the caller must go by the status.
      if ((aScale > result->scale && na >= 9) || (bScale > result->scale && nb >= 9)) {
        return kCombineUnsupported;
      }
    }
    // A length of 0 or less means the operand has no fixed length. One such operand leaves the
    // result's length at 0.
    const bool fixedA = a == 20 || first->length > 0;
    const bool fixedB = b == 20 || second->length > 0;
    if (fixedA && fixedB) {
      result->length = na > nb ? na : nb;
      // Type 0 gets room for both values when lengthSum points to 0: lengths 3 and 5 give 8. A
      // null pointer or a nonzero value keeps the larger, 5.
      if (lengthSum != nullptr && *lengthSum == 0 && a == 0) result->length = na + nb;
    } else if (vhopcls(result->dataType) != kClassScientific) {
      result->exact = 1;
    }
  }
  // A value without digits (-1) may hold as many as its length allows, so the choice has no digit
  // count of its own then and its length decides; a null value counts for nothing.
  const bool unknownDigits = (a != 20 && first->digits < 0) || (b != 20 && second->digits < 0) ||
                             (a == 20 && b == 20);
  // The two maxima are taken separately and may come from different operands: 5 digits with 2
  // decimals and 3 digits with 4 decimals give 5 and 4.
  if (result->dataType == 16 && !unknownDigits) {
    result->integerDigits = first->digits > second->digits ? first->digits : second->digits;
    result->fractionDigits = first->decimals > second->decimals ? first->decimals : second->decimals;
  } else {
    result->integerDigits = -1;
    result->fractionDigits = -1;
  }
  return 42;
}

// Runs vhcombf for type, information, scale and length while the caller's digit counts and exact
// flag survive. The operands are copied so that the caller's stay unchanged, but the copies share
// their format pointers, so the resulting information can still point at an operand's format.
int vhcombf_no_digits(const ValueAttributes* first, const ValueAttributes* second,
                      CombinedAttributes* result, int computeScale, const int32_t* lengthSum) {
  ValueAttributes a = *first;
  ValueAttributes b = *second;
  a.digits = 0;
  b.digits = 0;
  // These must be saved before the call, because vhcombf overwrites the digit counts whenever it
  // succeeds and exact whenever it computes a length.
  const int32_t keepInteger = result->integerDigits;
  const int32_t keepFraction = result->fractionDigits;
  const int32_t keepExact = result->exact;
  const int status = vhcombf(&a, &b, result, computeScale, lengthSum);
  // Restored whatever the status, since a refusal for an unsupported length comes after exact has
  // been written.
  result->integerDigits = keepInteger;
  result->fractionDigits = keepFraction;
  result->exact = keepExact;
  return status;
}
