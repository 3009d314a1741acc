// Field encoding routines; see vhfldenc.h.
#include "engine/conversions/vhfldenc.h"

#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/conversions/vhcvbi.h"
#include "engine/conversions/vhcvfl.h"
#include "engine/conversions/vhgtssgn.h"
#include "engine/conversions/vhsignfm.h"
#include "engine/conversions/vhhexflt.h"
#include "common/Generic/Utilities/InternalError.h"

namespace {

// Converts single field values between a foreign representation and the native one.
// vh_field_encoding_routine picks the routine for a pair of codes, and that routine casts the
// untyped translation record to the kind it needs, so record and routine must match. Forms with a
// sign byte share signAndDigits, which treats sign and digits apart and hands the whole field to
// untranslatable when either fails. Integer forms share orderBytes, which reverses only when a
// record is given and its two byte orders differ. Character, decimal and byte-order routines
// ignore the target length, so the target must hold sourceLength bytes.
bool reverses(const void* translation) {
  const auto* record = static_cast<const ByteOrderRecord*>(translation);
  return record != nullptr && record->sourceByteOrder != record->targetByteOrder;
}

// Copies length bytes, reversed when asked; source and target may be the same.
void orderBytes(const void* source, void* target, int32_t length, bool reverse) {
  // The local copy is what lets source and target be the same bytes. The length test comes before
  // the copy, so more than 8 bytes never reach the array.
  unsigned char bytes[8];
  if (length > 8) vhinterr("VHFLDENC", 1);
  std::memcpy(bytes, source, static_cast<size_t>(length));
  auto* out = static_cast<unsigned char*>(target);
  for (int32_t i = 0; i < length; ++i) out[i] = bytes[reverse ? length - 1 - i : i];
}

}  // namespace

int vh_encode_byte_order(const void* source, int32_t sourceLength, void* target, int32_t,
                         const void* translation, ConversionStatus*) {
  orderBytes(source, target, sourceLength, reverses(translation));
  return kConversionSuccess;
}

// The key becomes an integer first, and that integer is then reversed in place. sourceLength
// serves both steps, so the integer takes as many bytes as the key. The reordering also runs when
// the first step reports a code, which is returned unchanged.
int vh_encode_key_to_signed(const void* source, int32_t sourceLength, void* target,
                            int32_t targetLength, const void* translation,
                            ConversionStatus* status) {
  int code = vh_key_to_signed_integer(source, sourceLength, target, targetLength, status);
  orderBytes(target, target, sourceLength, reverses(translation));
  return code;
}

int vh_encode_key_to_unsigned(const void* source, int32_t sourceLength, void* target,
                              int32_t targetLength, const void* translation,
                              ConversionStatus* status) {
  int code = vh_unsigned_integer_key(source, sourceLength, target, targetLength, status);
  orderBytes(target, target, sourceLength, reverses(translation));
  return code;
}

// The integer is put into native order in a local buffer, which leaves the source untouched. The
// 8-byte limit in orderBytes also guards this buffer.
int vh_encode_signed_to_key(const void* source, int32_t sourceLength, void* target,
                            int32_t targetLength, const void* translation,
                            ConversionStatus* status) {
  unsigned char native[8];
  orderBytes(source, native, sourceLength, reverses(translation));
  return vh_signed_integer_to_key(native, sourceLength, target, targetLength, status);
}

// vh_unsigned_integer_key serves this direction as well as the one in vh_encode_key_to_unsigned.
// Only the place of the byte reordering differs: before the call here, after it there.
int vh_encode_unsigned_to_key(const void* source, int32_t sourceLength, void* target,
                              int32_t targetLength, const void* translation,
                              ConversionStatus* status) {
  unsigned char native[8];
  orderBytes(source, native, sourceLength, reverses(translation));
  return vh_unsigned_integer_key(native, sourceLength, target, targetLength, status);
}

namespace {

// The error number is the source line of the report, so it changes when lines are added or removed
// above it.
const DecimalTranslationRecord* encodingDecimalRecord(const void* translation) {
  if (translation == nullptr) reportInternalError("vhfldenc", __LINE__);
  return static_cast<const DecimalTranslationRecord*>(translation);
}

// Gives the native character of a source byte; without an input table the byte stands for itself.
// Comparisons with ' ', '+' or '0' hold only for this result, not for the raw byte.
unsigned char inputOf(const DecimalTranslationRecord* r, unsigned char b) {
  return r->inputTable != nullptr ? r->inputTable[b] : b;
}

// Takes a native character, so literals such as '+' can be passed directly; without an output
// table they are written as they are.
unsigned char outputOf(const DecimalTranslationRecord* r, unsigned char b) {
  return r->outputTable != nullptr ? r->outputTable[b] : b;
}

// The failure of a character or decimal member: the source translated byte for byte, 83.
int untranslatable(const unsigned char* source, int32_t length, unsigned char* target,
                   const DecimalTranslationRecord* r, ConversionStatus* status) {
  // Each target byte is written again from the source, which replaces a sign or digits that the
  // caller had already stored before the failure was known.
  for (int32_t i = 0; i < length; ++i) target[i] = outputOf(r, inputOf(r, source[i]));
  return vh_conversion_result(kConversionInvalid, status);
}

// One separate sign byte; 1 when it is an error.
int separateSign(unsigned char source, unsigned char* target, const DecimalTranslationRecord* r) {
  const unsigned char c = inputOf(r, source);
  // The 8 goes with a whole sign byte, where vh_encode_packed passes 4 with a half-byte. Answer 1
  // is plus and 0 is minus, so whatever byte the convention counts as plus is written as a plain
  // '+'.
  switch (vhgtssgn(c, 8, r->signConvention)) {
    case 1: *target = outputOf(r, '+'); return 0;
    case 0: *target = outputOf(r, '-'); return 0;
    // An unrecognized sign fails only under a strict record. Otherwise the field is accepted: with
    // lowHalfByteDigits set it gets '+', without it the source byte is stored as it came, through
    // neither table.
    default:
      *target = r->lowHalfByteDigits != 0 ? outputOf(r, '+') : source;
      return r->strict != 0 ? 1 : 0;
  }
}

// A sign byte at one end (first or last) and digits at the other bytes.
int signAndDigits(const void* sourceBytes, int32_t length, void* targetBytes, const void* translation,
                  ConversionStatus* status, bool signLast, int32_t code, bool embedded) {
  const auto* source = static_cast<const unsigned char*>(sourceBytes);
  auto* target = static_cast<unsigned char*>(targetBytes);
  const DecimalTranslationRecord* r = encodingDecimalRecord(translation);
  // An empty field succeeds, but only after the record has been checked. Without this return a
  // trailing sign would be looked for at index -1.
  if (length <= 0) return kConversionSuccess;
  // With length 5, a trailing sign is byte 4 with digits in bytes 0 to 3, and a leading sign is
  // byte 0 with digits in bytes 1 to 4. With length 1 no digits are left to translate.
  const int32_t at = signLast ? length - 1 : 0;
  const int32_t from = signLast ? 0 : 1;
  // The code is the target's sign form and is used only for embedded signs; separateSign has no
  // need of it.
  int bad = embedded ? vhmvesgn(source[at], target + at, code, r)
                     : separateSign(source[at], target + at, r);
  // The digits are translated even after a bad sign, and the two results are joined so that one
  // test covers both.
  bad |= vh_translate_digits(source + from, length - 1, target + from, r);
  if (bad != 0) return untranslatable(source, length, target, r, status);
  return kConversionSuccess;
}

// The first byte holds the sign bit and a 7-bit exponent of 16, biased by 64; the other bytes are
// a binary fraction. For 41 10 00 00 the exponent is 65 and the fraction 1/16, so the power is 4
// and the value 1.0.
double hexFloatValue(const unsigned char* bytes, int32_t length) {
  const int sign = bytes[0] >> 7;
  const int exponent = bytes[0] & 0x7F;
  double fraction = 0;
  double weight = 1.0 / 2;
  for (int32_t i = 1; i < length; ++i) {
    for (int bit = 7; bit >= 0; --bit) {
      if ((bytes[i] >> bit) & 1) fraction += weight;
      weight /= 2;
    }
  }
  // One step of the exponent is a factor of 16, hence four doublings or halvings. The power stays
  // between -256 and 252, well inside the range of a double.
  int power = 4 * (exponent - 64);
  double value = fraction;
  for (; power > 0; --power) value *= 2;
  for (; power < 0; ++power) value /= 2;
  return sign != 0 ? -value : value;
}

// The record formats' date value routine stands here until it is built.
int dateValueNotBuilt(const void*, int32_t, void*, int32_t, const void*, ConversionStatus*) {
  vh_raise_not_built("not built: dates in a foreign encoding");
}

}  // namespace

int vhfcchch(const void* source, int32_t sourceLength, void* target, int32_t,
             const void* translation, ConversionStatus*) {
  const auto* record = static_cast<const CharacterTranslationRecord*>(translation);
  // The null test must come first, since the kind is read from the record.
  if (record == nullptr || record->kind == 1) vhinterr("vhfcchch", 1);
  const auto* in = static_cast<const unsigned char*>(source);
  auto* out = static_cast<unsigned char*>(target);
  for (int32_t i = 0; i < sourceLength; ++i) out[i] = record->table[in[i]];
  return kConversionSuccess;
}

int vh_encode_unsigned_decimal(const void* source, int32_t sourceLength, void* target, int32_t,
                               const void* translation, ConversionStatus* status) {
  const DecimalTranslationRecord* r = encodingDecimalRecord(translation);
  const auto* in = static_cast<const unsigned char*>(source);
  auto* out = static_cast<unsigned char*>(target);
  if (vh_translate_digits(in, sourceLength, out, r) != 0) {
    return untranslatable(in, sourceLength, out, r, status);
  }
  return kConversionSuccess;
}

int vh_encode_separate_sign(const void* source, int32_t sourceLength, void* target, int32_t,
                            const void* translation, ConversionStatus* status) {
  return signAndDigits(source, sourceLength, target, translation, status, false, 2, false);
}

int vh_encode_trailing_separate(const void* source, int32_t sourceLength, void* target, int32_t,
                                const void* translation, ConversionStatus* status) {
  return signAndDigits(source, sourceLength, target, translation, status, true, 4, false);
}

// The shared routine signature carries no target code, so each target sign form needs a function
// of its own with the code fixed inside; here it is 3.
int vh_encode_leading_embedded(const void* source, int32_t sourceLength, void* target, int32_t,
                               const void* translation, ConversionStatus* status) {
  return signAndDigits(source, sourceLength, target, translation, status, false, 3, true);
}

int vh_encode_leading_embedded_to18(const void* source, int32_t sourceLength, void* target,
                                    int32_t, const void* translation, ConversionStatus* status) {
  return signAndDigits(source, sourceLength, target, translation, status, false, 18, true);
}

int vh_encode_trailing_embedded(const void* source, int32_t sourceLength, void* target, int32_t,
                                const void* translation, ConversionStatus* status) {
  return signAndDigits(source, sourceLength, target, translation, status, true, 5, true);
}

int vh_encode_trailing_embedded_to7(const void* source, int32_t sourceLength, void* target,
                                    int32_t, const void* translation, ConversionStatus* status) {
  return signAndDigits(source, sourceLength, target, translation, status, true, 7, true);
}

// This makes the same call as vh_encode_trailing_embedded_to7. Only the target code is passed on,
// so vhmvesgn has just the byte and the record to tell the source's sign form from.
int vh_encode_trailing_embedded2(const void* source, int32_t sourceLength, void* target, int32_t,
                                 const void* translation, ConversionStatus* status) {
  return signAndDigits(source, sourceLength, target, translation, status, true, 7, true);
}

int vh_encode_trailing_embedded2_to5(const void* source, int32_t sourceLength, void* target,
                                     int32_t, const void* translation, ConversionStatus* status) {
  return signAndDigits(source, sourceLength, target, translation, status, true, 5, true);
}

int vh_encode_packed(const void* source, int32_t sourceLength, void* target, int32_t,
                     const void* translation, ConversionStatus* status) {
  const DecimalTranslationRecord* r = encodingDecimalRecord(translation);
  const auto* in = static_cast<const unsigned char*>(source);
  auto* out = static_cast<unsigned char*>(target);
  if (sourceLength <= 0) return kConversionSuccess;
  bool bad = false;
  // The loop stops before the last byte, whose low half is the sign and would not pass as a digit.
  for (int32_t i = 0; i < sourceLength - 1; ++i) {
    out[i] = in[i];
    if ((in[i] >> 4) > 9 || (in[i] & 0x0F) > 9) bad = true;
  }
  const unsigned char last = in[sourceLength - 1];
  if ((last >> 4) > 9) bad = true;
  unsigned char signHalf = last & 0x0F;
  switch (vhgtssgn(signHalf, 4, r->signConvention)) {
    case 1:
      // With keepSign off, 12 3C becomes 12 3F if the convention counts C as plus; with it on, the
      // C stays.
      if (r->keepSign == 0) signHalf = 0x0F;
      break;
    case 0:
      // Without keepSign the result can't carry a minus, so a negative value is refused rather
      // than stored as positive.
      if (r->keepSign == 0) bad = true;
      break;
    default:
      bad = true;
  }
  out[sourceLength - 1] = static_cast<unsigned char>((last & 0xF0) | signHalf);
  if (bad) {
    // A failed packed value is copied as it came, not through the tables: its bytes are pairs of
    // half-bytes, not characters.
    std::memmove(out, in, static_cast<size_t>(sourceLength));
    return vh_conversion_result(kConversionInvalid, status);
  }
  return kConversionSuccess;
}

int vh_encode_edited_numeric(const void* source, int32_t sourceLength, void* target, int32_t,
                             const void* translation, ConversionStatus* status) {
  const DecimalTranslationRecord* r = encodingDecimalRecord(translation);
  const auto* in = static_cast<const unsigned char*>(source);
  auto* out = static_cast<unsigned char*>(target);
  int32_t i = 0;
  while (i < sourceLength && inputOf(r, in[i]) == ' ') ++i;
  // An empty field ends here too, since i and the length are then both 0.
  if (i == sourceLength) return untranslatable(in, sourceLength, out, r, status);
  const unsigned char first = inputOf(r, in[i]);
  // A sign is stepped over and goes through the tables with the blanks, while a leading digit
  // stays for the digit translation. For "  -12" i becomes 3, so three bytes are mapped by table
  // and two translated as digits.
  if (first == '+' || first == '-') {
    ++i;
  } else if (first < '0' || first > '9') {
    return untranslatable(in, sourceLength, out, r, status);
  }
  for (int32_t k = 0; k < i; ++k) out[k] = outputOf(r, inputOf(r, in[k]));
  if (vh_translate_digits(in + i, sourceLength - i, out + i, r) != 0) {
    return untranslatable(in, sourceLength, out, r, status);
  }
  return kConversionSuccess;
}

int vhfcflfl(const void* source, int32_t sourceLength, void* target, int32_t targetLength,
             const void* translation, ConversionStatus* status) {
  const auto* r = static_cast<const FloatConversionRecord*>(translation);
  if (r == nullptr) vhinterr("vhfcflfl", 1);
  switch (r->sourceFormat) {
    case 3: {
      if (sourceLength != 4 && sourceLength != 8) vhinterr("vhfcflfl", 1);
      const double value = hexFloatValue(static_cast<const unsigned char*>(source), sourceLength);
      int code = kConversionSuccess;
      if (r->targetFormat == 1) {
        // The limits are the largest finite and the smallest normal single-precision value. Zero
        // is excluded because it would otherwise count as underflow.
        const double magnitude = value < 0 ? -value : value;
        if (magnitude != 0 && magnitude > 3.4028234663852886e38) code = kConversionFloatOverflow;
        else if (magnitude != 0 && magnitude < 1.1754943508222875e-38) code = kConversionUnderflow;
        const auto narrowed = static_cast<float>(value);
        std::memcpy(target, &narrowed, 4);
      } else if (r->targetFormat == 2) {
        std::memcpy(target, &value, 8);
      } else {
        vhinterr("vhfcflfl", 2);
      }
      // The target is already written when a range code is reported, so the caller finds a value
      // there as well as the code.
      return code == kConversionSuccess ? code : vh_conversion_result(code, status);
    }
    case 1:
    case 2: {
      if (r->targetFormat != 3) vhinterr("vhfcflfl", r->sourceFormat == 2 ? 3 : 4);
      double value = 0;
      // The source length, not the format, decides between single and double here; a length other
      // than 4 reads 8 bytes.
      if (sourceLength == 4) {
        float f = 0;
        std::memcpy(&f, source, 4);
        value = f;
      } else {
        std::memcpy(&value, source, 8);
      }
      return vhdouble_to_hexfloat(value, target, targetLength, status);
    }
    default:
      vhinterr("vhfcflfl", 1);
  }
}

// The two lengths play no part in the choice. A pair without a routine gives nullptr, which the
// caller must test before calling.
FieldEncodingRoutine vh_field_encoding_routine(int32_t code, int32_t, int32_t targetCode, int32_t) {
  switch (code) {
    case 0:
      if (targetCode == 0) return vhfcchch;
      if (targetCode == 8) return vh_encode_key_to_signed;
      if (targetCode == 9) return vh_encode_key_to_unsigned;
      return nullptr;
    case 1: return targetCode == 1 ? vh_encode_unsigned_decimal : nullptr;
    case 2: return targetCode == 2 ? vh_encode_separate_sign : nullptr;
    case 3:
      if (targetCode == 3) return vh_encode_leading_embedded;
      return targetCode == 18 ? vh_encode_leading_embedded_to18 : nullptr;
    case 4: return targetCode == 4 ? vh_encode_trailing_separate : nullptr;
    case 5:
      if (targetCode == 5) return vh_encode_trailing_embedded;
      return targetCode == 7 ? vh_encode_trailing_embedded_to7 : nullptr;
    case 6: return targetCode == 6 ? vh_encode_packed : nullptr;
    case 7:
      if (targetCode == 7) return vh_encode_trailing_embedded2;
      return targetCode == 5 ? vh_encode_trailing_embedded2_to5 : nullptr;
    // Signed and unsigned integers pair only with themselves or with the key form; 8 to 9 and 9 to
    // 8 give none.
    case 8:
      if (targetCode == 0) return vh_encode_signed_to_key;
      return targetCode == 8 ? vh_encode_byte_order : nullptr;
    case 9:
      if (targetCode == 0) return vh_encode_unsigned_to_key;
      return targetCode == 9 ? vh_encode_byte_order : nullptr;
    // One routine serves the four pairs of 10 and 11, because the record's formats set the
    // direction and the precision.
    case 10: case 11: return targetCode == 10 || targetCode == 11 ? vhfcflfl : nullptr;
    case 15: return targetCode == 15 ? dateValueNotBuilt : nullptr;
    case 16: return targetCode == 16 ? vh_encode_edited_numeric : nullptr;
    // Code 18 can share the routine of 3 to 3, as that one fixes only the target form; 18 to 18
    // has no routine.
    case 18: return targetCode == 3 ? vh_encode_leading_embedded : nullptr;
    default: return nullptr;
  }
}
