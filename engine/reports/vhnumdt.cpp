// The numeric report data types; see vhnumdt.h.
#include "engine/reports/vhnumdt.h"

#include <cstring>

#include "engine/api/vhmaxlen.h"
#include "engine/conversions/vharith.h"
#include "engine/conversions/vhcmptyp.h"
#include "engine/conversions/vhdtypes.h"

namespace {

// Implements the character, bit, decimal, integer and floating-point report types on top of the
// engine's conversion routines. Constructors fix the kind and the legal lengths; the operations
// hold no state and work on the storage passed in. Sums go through addWith and quotients through
// divideWith, both of which write over the first operand, and comparisons are reduced to -1, 0 or
// 1. Integers and floats first turn away lengths the engine cannot compute: add then answers 1,
// compare 0 and divide false.
constexpr int kNumberSuccess = 42;
constexpr int32_t kLongestBinary = 8;  // the engine's integer routines take 1 to 8 bytes
constexpr int32_t kLongestDivisor = 4;

// These lists are referenced by the data types, not copied, so they need static storage.
const int32_t kSingleFloatLengths[] = {4, 8, 16};
const int32_t kDoubleFloatLengths[] = {8};
const int32_t kAlternativeFloatLengths[] = {4, 8};

// 1 when the sum does not fit the accumulator: the aggregate marks its overflow, nothing is
// raised (the record's conversion setting would raise the add's overflow message otherwise).
int addWith(AddRoutine routine, TValueBytes& accumulator, const TValueBytes& addend) {
  // A fresh status for each call, dropped on return: the caller learns that the add did not
  // succeed, but not why.
  ConversionStatus quiet{0, -1, -1};
  return routine(accumulator.data(), addend.data(), accumulator.length(), &quiet) == kNumberSuccess
             ? 0
             : 1;
}

using DivideRoutine = int (*)(const void*, int32_t, const void*, int32_t, void*, int32_t*, void*,
                              int32_t*);

// The rounded quotient into the dividend. The divisor must be an unsigned integer (kind 9),
// else the source's case stops; a divisor the engine's division does not take stores nothing.
bool divideWith(DivideRoutine routine, TValueBytes& dividend, const TValue& divisor,
                const char* sourceName, int caseNumber) {
  // The null test must come first, since the kind is read through the same pointer.
  if (divisor.dataType() == nullptr || divisor.dataType()->kind != kTypeUnsignedInteger) {
    vhdtype_stop(sourceName, caseNumber);
  }
  // TInteger allows a kind 9 value up to 32767 bytes, but only 1 to 4 can divide. An 8-byte
  // divisor gives false and leaves the dividend as it was.
  if (divisor.length() < 1 || divisor.length() > kLongestDivisor) return false;
  // The dividend is both input and output, so its own length is passed as the output length.
  // Whatever the routine leaves in this variable is ignored.
  int32_t outputLength = dividend.length();
  return routine(dividend.data(), dividend.length(), divisor.data(), divisor.length(), nullptr,
                 nullptr, dividend.data(), &outputLength) == kNumberSuccess;
}

// Does nothing for an empty value; callers that patch a sign byte afterwards must make their own
// length test.
void fill(TValueBytes& value, char byte) {
  if (value.length() > 0) std::memset(value.data(), byte, static_cast<size_t>(value.length()));
}

}  // namespace

// Character and bit.

TCharacter::TCharacter() : TDataType(kTypeCharacter, 0), TLengthRange(1, vhgmaxln_character()) {}

// Each operand is passed with its own length, so the two need not be equally long.
int TCharacter::compare(const TValueBytes& a, const TValueBytes& b) const {
  return vhdtype_normalise_compare(vh_compare_bytes(a.data(), a.length(), b.data(), b.length()));
}

TBit::TBit() : TDataType(kTypeBit, 0), TLengthRange(1, 65535) {}

// Unsigned decimal.

TUnsignedDecimal::TUnsignedDecimal()
    : TDecimal(kTypeUnsignedDecimal, 0), TLengthRange(1, vhgmaxln_type1()) {}

// Only the accumulator's length is passed on, so the addend must have at least that many bytes. In
// three bytes 999 plus 001 does not fit, and the answer is 1.
int TUnsignedDecimal::add(TValueBytes& accumulator, const TValueBytes& addend) const {
  return addWith(vh_add_unsigned_decimal, accumulator, addend);
}

TValueBytes& TUnsignedDecimal::setZero(TValueBytes& value) const {
  fill(value, '0');
  return value;
}

int TUnsignedDecimal::compare(const TValueBytes& a, const TValueBytes& b) const {
  return vhdtype_normalise_compare(
      vh_compare_digit_strings(a.data(), a.length(), b.data(), b.length()));
}

// The source name and case number are used only when the divisor is not of kind 9; they tell which
// data type stopped.
bool TUnsignedDecimal::divide(TValueBytes& dividend, const TValue& divisor) const {
  return divideWith(vh_divide_digits, dividend, divisor, "vhunsdec", 402);
}

// Separate signs.

TLeadingSeparateSign::TLeadingSeparateSign() : TSeparateSignDecimal(kTypeLeadingSeparate, 0) {}

int TLeadingSeparateSign::add(TValueBytes& accumulator, const TValueBytes& addend) const {
  return addWith(vh_add_separate_sign, accumulator, addend);
}

// The fill covers every byte, so the sign has to be written after it. Four bytes become +000.
TValueBytes& TLeadingSeparateSign::setZero(TValueBytes& value) const {
  fill(value, '0');
  if (value.length() > 0) value.data()[0] = '+';
  return value;
}

int TLeadingSeparateSign::compare(const TValueBytes& a, const TValueBytes& b) const {
  return vhdtype_normalise_compare(
      vh_compare_separate_sign(a.data(), a.length(), b.data(), b.length()));
}

bool TLeadingSeparateSign::divide(TValueBytes& dividend, const TValue& divisor) const {
  return divideWith(vh_divide_separate_sign, dividend, divisor, "vhlsdec", 403);
}

TTrailingSeparateSign::TTrailingSeparateSign() : TSeparateSignDecimal(kTypeTrailingSeparate, 0) {}

int TTrailingSeparateSign::add(TValueBytes& accumulator, const TValueBytes& addend) const {
  return addWith(vh_add_trailing_separate, accumulator, addend);
}

// The sign belongs in the last byte, so four bytes become 000+. Without the length test an empty
// value would be written at index -1.
TValueBytes& TTrailingSeparateSign::setZero(TValueBytes& value) const {
  fill(value, '0');
  if (value.length() > 0) value.data()[value.length() - 1] = '+';
  return value;
}

// Embedded signs.

TLeadingOverpunchSign::TLeadingOverpunchSign() : TEmbeddedSignDecimal(kTypeLeadingEmbedded, 0) {}

int TLeadingOverpunchSign::add(TValueBytes& accumulator, const TValueBytes& addend) const {
  return addWith(vh_add_leading_embedded, accumulator, addend);
}

// In overpunch notation the character { is the digit 0 with a plus sign, so the sign takes no byte
// of its own. Three bytes become {00.
TValueBytes& TLeadingOverpunchSign::setZero(TValueBytes& value) const {
  fill(value, '0');
  if (value.length() > 0) value.data()[0] = '{';
  return value;
}

TTrailingOverpunchSign::TTrailingOverpunchSign()
    : TEmbeddedSignDecimal(kTypeTrailingEmbedded, 0) {}

int TTrailingOverpunchSign::add(TValueBytes& accumulator, const TValueBytes& addend) const {
  return addWith(vh_add_trailing_embedded, accumulator, addend);
}

// Same positive zero as the leading form, but on the last digit: three bytes become 00{.
TValueBytes& TTrailingOverpunchSign::setZero(TValueBytes& value) const {
  fill(value, '0');
  if (value.length() > 0) value.data()[value.length() - 1] = '{';
  return value;
}

TTrailingZonedSign::TTrailingZonedSign() : TEmbeddedSignDecimal(kTypeTrailingEmbedded2, 0) {}

int TTrailingZonedSign::add(TValueBytes& accumulator, const TValueBytes& addend) const {
  return addWith(vh_add_trailing_embedded2, accumulator, addend);
}

// No sign byte is patched here: in this form a plain 0 digit already reads as positive, so three
// bytes become 000.
TValueBytes& TTrailingZonedSign::setZero(TValueBytes& value) const {
  fill(value, '0');
  return value;
}

TLeadingZonedSign::TLeadingZonedSign() : TEmbeddedSignDecimal(kTypeLeadingEmbedded2, 0) {}

int TLeadingZonedSign::add(TValueBytes& accumulator, const TValueBytes& addend) const {
  return addWith(vh_add_leading_embedded2, accumulator, addend);
}

// As in the trailing zoned form, the plain digit 0 serves as the signed digit too.
TValueBytes& TLeadingZonedSign::setZero(TValueBytes& value) const {
  fill(value, '0');
  return value;
}

// Packed decimal.

TPackedDecimal::TPackedDecimal() : TDataType(kTypePacked, 0), TLengthRange(1, vhgmaxln_type6()) {}

int TPackedDecimal::add(TValueBytes& accumulator, const TValueBytes& addend) const {
  return addWith(vh_add_packed, accumulator, addend);
}

// Packed decimals hold two digits a byte, except that the low half of the last byte is the sign,
// where C means plus. Three bytes become 00 00 0C, which is five zero digits.
TValueBytes& TPackedDecimal::setZero(TValueBytes& value) const {
  fill(value, 0);
  if (value.length() > 0) value.data()[value.length() - 1] = 0x0C;
  return value;
}

// Binary integers.

TSignedInteger::TSignedInteger() : TInteger(kTypeSignedInteger, 0) {}

int TSignedInteger::add(TValueBytes& accumulator, const TValueBytes& addend) const {
  // Lengths from 9 to 32767 are legal for the type but beyond the engine's routine. They give the
  // same answer as an overflow, and the accumulator is not changed.
  if (accumulator.length() > kLongestBinary) return 1;
  return addWith(vhaddsi, accumulator, addend);
}

int TSignedInteger::compare(const TValueBytes& a, const TValueBytes& b) const {
  // 0 also means equal, so a result for operands longer than 8 bytes says nothing about their
  // order.
  if (a.length() > kLongestBinary || b.length() > kLongestBinary) return 0;
  return vhdtype_normalise_compare(vhcmpsi(a.data(), a.length(), b.data(), b.length()));
}

bool TSignedInteger::divide(TValueBytes& dividend, const TValue& divisor) const {
  // Tested before the divisor is looked at, so an overlong dividend gives false even when the
  // divisor's kind would stop the process.
  if (dividend.length() > kLongestBinary) return false;
  return divideWith(vhdvsiui, dividend, divisor, "vhsgnint", 357);
}

TUnsignedInteger::TUnsignedInteger() : TInteger(kTypeUnsignedInteger, 0) {}

int TUnsignedInteger::add(TValueBytes& accumulator, const TValueBytes& addend) const {
  if (accumulator.length() > kLongestBinary) return 1;
  return addWith(vhaddui, accumulator, addend);
}

// The fill clears the higher bytes before the lowest is set, so four bytes become 01 00 00 00. An
// empty value stays empty.
TValueBytes& TUnsignedInteger::setOne(TValueBytes& value) const {
  fill(value, 0);
  if (value.length() > 0) value.data()[0] = 1;  // least significant byte first on this platform
  return value;
}

int TUnsignedInteger::compare(const TValueBytes& a, const TValueBytes& b) const {
  // The limit applies to each operand separately; a 2-byte and an 8-byte value can still be
  // compared.
  if (a.length() > kLongestBinary || b.length() > kLongestBinary) return 0;
  return vhdtype_normalise_compare(vhcmpui(a.data(), a.length(), b.data(), b.length()));
}

bool TUnsignedInteger::divide(TValueBytes& dividend, const TValue& divisor) const {
  if (dividend.length() > kLongestBinary) return false;
  return divideWith(vhdvuiui, dividend, divisor, "vhunsint", 406);
}

// Floating point.

TSingleFloat::TSingleFloat()
    : TFloat(kTypeFloat, 4), TLengthSet(kSingleFloatLengths, 3) {}

int TSingleFloat::add(TValueBytes& accumulator, const TValueBytes& addend) const {
  // Lengths 8 and 16 pass isValidLength, yet a sum in them is always refused with 1.
  if (accumulator.length() != 4) return 1;  // the engine computes only the four-byte form
  return addWith(vh_add_float, accumulator, addend);
}

int TSingleFloat::compare(const TValueBytes& a, const TValueBytes& b) const {
  // Both operands must have four bytes; otherwise they count as equal without being read.
  if (a.length() != 4 || b.length() != 4) return 0;
  return vhdtype_normalise_compare(vh_compare_float(a.data(), a.length(), b.data(), b.length()));
}

TDoubleFloat::TDoubleFloat() : TFloat(kTypeDouble, 8), TLengthSet(kDoubleFloatLengths, 1) {}

int TDoubleFloat::add(TValueBytes& accumulator, const TValueBytes& addend) const {
  // Length 8 is also the only one the type declares legal, so this catches values whose length was
  // not checked before.
  if (accumulator.length() != 8) return 1;
  return addWith(vh_add_double, accumulator, addend);
}

int TDoubleFloat::compare(const TValueBytes& a, const TValueBytes& b) const {
  if (a.length() != 8 || b.length() != 8) return 0;
  return vhdtype_normalise_compare(vh_compare_double(a.data(), a.length(), b.data(), b.length()));
}

// Only the dividend is a double. The divisor is still an unsigned integer of 1 to 4 bytes, as
// divideWith demands.
bool TDoubleFloat::divide(TValueBytes& dividend, const TValue& divisor) const {
  if (dividend.length() != 8) return false;
  return divideWith(vh_divide_double, dividend, divisor, "vhdfloat", 418);
}

TAlternativeFloat::TAlternativeFloat()
    : TFloat(kTypeAlternateFloat, 0), TLengthSet(kAlternativeFloatLengths, 2) {}

// The engine has no arithmetic for the alternate form: no sum, and values never order.
int TAlternativeFloat::add(TValueBytes&, const TValueBytes&) const { return 1; }
// Any two values count as equal here, whatever their bytes hold.
int TAlternativeFloat::compare(const TValueBytes&, const TValueBytes&) const { return 0; }
