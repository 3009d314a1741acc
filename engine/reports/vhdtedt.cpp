// Date-time and edited-numeric report data types; see vhdtedt.h.
#include "engine/reports/vhdtedt.h"

#include <cstring>

#include "engine/api/vhmaxlen.h"
#include "engine/conversions/vharith.h"
#include "engine/conversions/vhcmptyp.h"
#include "engine/conversions/vhdtypes.h"

namespace {

// Gives date-times a single legal length, and gives edited numerics sign-and-digit arithmetic
// through the engine's separate-sign routines. setZero prepares a value that add and divide can
// then rewrite in place, while compare leaves both operands alone.
constexpr int kSuccess = 42;
constexpr int kCaseDivisorNotCount = 409;
// TLengthSet keeps this pointer and copies nothing, so the list must outlive the data type.
const int32_t kDateTimeLengths[] = {8};

}  // namespace

TDateTime::TDateTime() : TDataType(kTypeDatetime, 8), TLengthSet(kDateTimeLengths, 1) {}

TEditedNumeric::TEditedNumeric()
    : TDataType(kTypeEditedNumeric, 0), TLengthRange(1, vhgmaxln_type16()) {}

int TEditedNumeric::add(TValueBytes& accumulator, const TValueBytes& addend) const {
  return vh_add_separate_sign(accumulator.data(), addend.data(), accumulator.length(), nullptr) ==
                 kSuccess
             ? 0
             : 1;
}

TValueBytes& TEditedNumeric::setZero(TValueBytes& value) const {
  // An empty value has no first byte for the sign, so it goes back untouched. Four bytes become
  // +000.
  if (value.length() <= 0) return value;
  std::memset(value.data(), '0', static_cast<size_t>(value.length()));
  value.data()[0] = '+';
  return value;
}

int TEditedNumeric::compare(const TValueBytes& a, const TValueBytes& b) const {
  return vhdtype_normalise_compare(
      vh_compare_separate_sign(a.data(), a.length(), b.data(), b.length()));
}

bool TEditedNumeric::divide(TValueBytes& dividend, const TValue& divisor) const {
  if (divisor.dataType() == nullptr || divisor.dataType()->kind != kTypeUnsignedInteger) {
    vhdtype_stop("vhedtnm", kCaseDivisorNotCount);
  }
  // A divisor outside one to four bytes is refused before the engine is called, so the dividend
  // keeps its value.
  if (divisor.length() < 1 || divisor.length() > 4) return false;
  int32_t outputLength = dividend.length();
  return vh_divide_separate_sign(dividend.data(), dividend.length(), divisor.data(),
                                 divisor.length(), nullptr, nullptr, dividend.data(),
                                 &outputLength) == kSuccess;
}
