// Conversions from packed decimal, decimal key forms and the digit copy; see vhcvpk.h. Only the
// digit copy is built so far: the other members end the run with message 1402.
#include "engine/definitions/vhcvpk.h"

#include "engine/api/vherrframe.h"

// Copies digit text right-aligned into a field of fixed width, padding with zeros or reporting
// lost digits. That copy, vh_copy_digits_right, is the one conversion here that produces a result;
// the packed decimal and decimal key entry points stop with the not-built report before reading
// their arguments.
int vh_packed_to_separate_sign(const void*, int32_t, void*, int32_t, ConversionStatus*) {
  vh_raise_not_built();
}
int vh_packed_to_key(const void*, int32_t, void*, int32_t, ConversionStatus*) {
  vh_raise_not_built();
}
int vh_packed_to_unsigned_decimal(const void*, int32_t, void*, int32_t, ConversionStatus*) {
  vh_raise_not_built();
}
int vh_packed_to_float(const void*, int32_t, void*, int32_t, ConversionStatus*) {
  vh_raise_not_built();
}
int vh_packed_to_scientific(const void*, int32_t, void*, int32_t, ConversionStatus*) {
  vh_raise_not_built();
}
int vh_packed_to_unsigned_integer(const void*, int32_t, void*, int32_t, ConversionStatus*) {
  vh_raise_not_built();
}
int vh_packed_via_separate_sign(int32_t, const void*, int32_t, void*, int32_t,
                                ConversionStatus*) {
  vh_raise_not_built();
}
int vh_packed_digits(const void*, int32_t, char*, int32_t*, char**, int32_t*,
                     ConversionStatus*) {
  vh_raise_not_built();
}
int vh_decimal_to_key(int32_t, const void*, int32_t, void*, int32_t, ConversionStatus*) {
  vh_raise_not_built();
}
int vh_key_to_leading_embedded(const void*, int32_t, void*, int32_t, ConversionStatus*) {
  vh_raise_not_built();
}
int vh_key_to_separate_sign(const void*, int32_t, void*, int32_t, ConversionStatus*) {
  vh_raise_not_built();
}
int vh_key_to_leading_embedded2(const void*, int32_t, void*, int32_t, ConversionStatus*) {
  vh_raise_not_built();
}
int vh_key_to_trailing_embedded(const void*, int32_t, void*, int32_t, ConversionStatus*) {
  vh_raise_not_built();
}
int vh_key_to_trailing_separate(const void*, int32_t, void*, int32_t, ConversionStatus*) {
  vh_raise_not_built();
}
int vh_key_to_trailing_embedded2(const void*, int32_t, void*, int32_t, ConversionStatus*) {
  vh_raise_not_built();
}

// targetEnd points just past the last target position, and filling runs backwards from it. The
// digits "7" into three places give "007". copiedNonZero may be null; it is set to 1 but never
// cleared, so the caller must initialise it. Digits that do not fit have no effect on it.
int vh_copy_digits_right(const char* source, int32_t count, char* targetEnd, int32_t targetCount,
                         int* copiedNonZero, ConversionStatus* status) {
  int32_t from = count;
  int32_t to = 0;
  while (from > 0 && to < targetCount) {
    char digit = source[--from];
    if (digit != '0' && copiedNonZero != nullptr) *copiedNonZero = 1;
    targetEnd[-1 - to] = digit;
    ++to;
  }
  for (; to < targetCount; ++to) targetEnd[-1 - to] = '0';
  // What remains in front of from did not fit. Leading zeros may be lost freely, so "00123" into
  // three places succeeds, while "4123" still stores "123" but returns a decimal overflow. The
  // status is passed on only in that case.
  for (int32_t i = 0; i < from; ++i) {
    if (source[i] != '0') return vh_conversion_result(kConversionDecimalOverflow, status);
  }
  return kConversionSuccess;
}
