// Routine choice for conversions between engine data types; see vhcvfix.h.
#include "engine/conversions/vhcvfix.h"

#include "engine/api/vherrframe.h"
#include "engine/conversions/vhcvbi.h"
#include "engine/conversions/vhcvcode7.h"
#include "engine/conversions/vhcven.h"
#include "engine/conversions/vhcvfl.h"
#include "engine/conversions/vhcvnt.h"
#include "engine/conversions/vhcvpk.h"
#include "engine/conversions/vhcvsd.h"
#include "engine/conversions/vhcvsn.h"
#include "engine/conversions/vhcvud.h"
#include "engine/conversions/vhdtypes.h"
#include "engine/conversions/vhfldenc.h"
#include "engine/conversions/vhnullcv.h"

namespace {

// Both dimensions of kMatrix. It must stay one above the highest value vh_conversion_class returns
// (16), because vhcvfix indexes the matrix with those values without a further range check.
constexpr int kClassCount = 17;

// Shorthands for the members of the families that serve several targets.
template <int32_t T> constexpr ConversionRoutine UD = vh_ud_to<T>;
template <int32_t T>
constexpr ConversionRoutine FL = vh_conversion_for<vh_convert_float_via_en, T>;
// S and T are engine type codes, whereas the position in a kMatrix row is a class: BI<8, 3> stands
// in column 7 because code 3 has class 7. Adding an entry means translating the code through
// vh_conversion_class first.
template <int32_t S, int32_t T> constexpr ConversionRoutine BI = vh_binary_integer_to<S, T>;
template <int32_t S, int32_t T> constexpr ConversionRoutine SD = vh_sign_decimal_to<S, T>;
template <int32_t T>
constexpr ConversionRoutine PK = vh_conversion_for<vh_packed_via_separate_sign, T>;
template <int32_t T> constexpr ConversionRoutine C7 = vh_code7_to<T>;
// The function behind this takes the target code as an extra first argument, which a
// ConversionRoutine has no place for. Fixing the code as a template argument gives one routine per
// target that fits the tables.
template <int32_t T>
constexpr ConversionRoutine DT = vh_conversion_for<vh_convert_datetime_to_number, T>;
template <int32_t T>
constexpr ConversionRoutine EN = vh_conversion_for<vh_convert_en_via_separate_sign, T>;
template <int32_t T>
constexpr ConversionRoutine SN = vh_conversion_for<vh_scientific_convert, T>;

// Marks a pair without a conversion. It reaches the caller of vhcvfix unchanged, so the result has
// to be tested before it is called.
constexpr ConversionRoutine X = nullptr;

// The row of a sign-carrying decimal source; targets 2 and 5 (double and single) share one
// routine that tells them apart by the target length.
#define VH_DECIMAL_ROW(S)                                                                      \
  {SD<S, 0>, SD<S, 1>,  SD<S, 11>, X,        X,         SD<S, 11>, SD<S, 8>, SD<S, 3>, SD<S, 2>, \
   SD<S, 6>, SD<S, 5>,  SD<S, 4>,  SD<S, 9>, SD<S, 7>,  X,         X,        SD<S, 18>}

// [source class][target class]. Classes: 0 char, 1 unsigned decimal, 2 double, 3 float(8),
// 4 float(16), 5 single, 6 signed int, 7 leading embedded, 8 leading separate, 9 packed,
// 10 trailing embedded, 11 trailing separate, 12 unsigned int, 13 trailing embedded form 2,
// 14 alternate float(4), 15 alternate float(8), 16 leading embedded form 2.
constexpr ConversionRoutine kMatrix[kClassCount][kClassCount] = {
    {X, X, vh_key_to_float, vhcashf, vhcashf, vh_key_to_float, vh_key_to_signed_integer,
     vh_key_to_leading_embedded, vh_key_to_separate_sign, X, vh_key_to_trailing_embedded,
     vh_key_to_trailing_separate, vh_unsigned_integer_key, vh_key_to_trailing_embedded2,
     vh_key_to_float, vh_key_to_float, vh_key_to_leading_embedded2},
    {X, UD<1>, UD<11>, X, X, UD<11>, UD<8>, UD<3>, UD<2>, UD<6>, UD<5>, UD<4>, UD<9>, UD<7>, X, X,
     UD<18>},
    {vh_float_to_key, FL<1>, X, vhcdfgf, vhcdfhf, vh_double_to_float, FL<8>, FL<3>, vhcflls,
     FL<6>, FL<5>, FL<4>, FL<9>, FL<7>, vhcdfsf, vhcdftf, FL<18>},
    {vhchfas, X, vhcgfdf, X, vhcgfhf, vhcgfff, X, X, X, X, X, X, X, X, vhcgfsf, vhcgftf, X},
    {vhchfas, X, vhchfdf, vhchfgf, X, vhchfff, X, X, X, X, X, X, X, X, vhchfsf, vhcdfhf, X},
    {vh_float_to_key, FL<1>, vh_float_to_double, vhcffgf, vhcffhf, X, FL<8>, FL<3>, vhcflls,
     FL<6>, FL<5>, FL<4>, FL<9>, FL<7>, vhcffsf, vhcfftf, FL<18>},
    {vh_signed_integer_to_key, BI<8, 1>, BI<8, 11>, vhcsigf, vhcsihf, BI<8, 10>, BI<8, 8>,
     BI<8, 3>, BI<8, 2>, BI<8, 6>, BI<8, 5>, BI<8, 4>, BI<8, 9>, BI<8, 7>, vhcsbsf, vhcsbtf,
     BI<8, 18>},
    VH_DECIMAL_ROW(3),
    VH_DECIMAL_ROW(2),
    {vh_packed_to_key, vh_packed_to_unsigned_decimal, vh_packed_to_float, X, X,
     vh_packed_to_float, PK<8>, PK<3>, vh_packed_to_separate_sign, PK<6>, PK<5>, PK<4>,
     vh_packed_to_unsigned_integer, PK<7>, X, X, PK<18>},
    VH_DECIMAL_ROW(5),
    VH_DECIMAL_ROW(4),
    {vh_unsigned_integer_key, BI<9, 1>, BI<9, 11>, vhcuigf, vhcuihf, BI<9, 11>, BI<9, 8>,
     BI<9, 3>, BI<9, 2>, BI<9, 6>, BI<9, 5>, BI<9, 4>, BI<9, 9>, BI<9, 7>, vhcubsf, vhcubtf,
     BI<9, 18>},
    {C7<0>, C7<1>, C7<11>, X, X, C7<11>, C7<8>, C7<3>, vh_code7_to_separate_sign, C7<6>, C7<5>,
     C7<4>, C7<9>, C7<7>, X, X, C7<18>},
    {vh_float_to_key, X, vhcsfdf, vhcsfgf, vhcsfhf, vhcsfff, X, X, X, X, X, X, X, X, X, vhcfftf,
     X},
    {vh_float_to_key, X, vhctfdf, vhctfgf, vhctfhf, vhctfff, X, X, X, X, X, X, X, X, vhctfsf, X,
     X},
    VH_DECIMAL_ROW(18),
};

#undef VH_DECIMAL_ROW

// Source 15 (datetime) by target code.
constexpr ConversionRoutine kDatetimeRow[kEngineTypeCount] = {
    X,      DT<1>,  DT<2>, DT<3>, DT<4>,  DT<5>, DT<6>, DT<7>, DT<8>, DT<9>, DT<10>, DT<11>,
    X,      X,      X,     X,     DT<16>, X,     DT<18>, X,    X,     X,     X};

// Source 16 (edited numeric) by target code.
constexpr ConversionRoutine kEditedRow[kEngineTypeCount] = {
    X,
    vh_convert_en_to_unsigned_decimal,
    vh_convert_en_to_separate_sign,
    EN<3>,
    EN<4>,
    EN<5>,
    EN<6>,
    EN<7>,
    vh_convert_en_to_signed_integer,
    vh_convert_en_to_unsigned_integer,
    vhcenfl,
    vhcenfl,
    X,
    X,
    X,
    X,
    vhcenen,
    X,
    EN<18>,
    X,
    X,
    X,
    vh_convert_en_to_scientific,
};

// Target 16 by source code: the signed sources go through their routine to leading separate
// sign, the unsigned ones through their routine to unsigned decimal.
constexpr ConversionRoutine kToEditedRow[kEngineTypeCount] = {
    X,
    UD<1>,
    SD<2, 2>,
    SD<3, 2>,
    SD<4, 2>,
    SD<5, 2>,
    vh_packed_to_separate_sign,
    vh_code7_to_separate_sign,
    BI<8, 2>,
    BI<9, 1>,
    vhcflen,
    vhcflen,
    X,
    X,
    X,
    DT<16>,
    vhcenen,
    vhcafen,
    SD<18, 2>,
    X,
    X,
    X,
    SN<16>,
};

// Source 22 (scientific notation) by target code.
constexpr ConversionRoutine kScientificRow[kEngineTypeCount] = {
    SN<0>,  SN<1>,  SN<2>, SN<3>, SN<4>,  SN<5>, SN<6>,  SN<7>, SN<8>, SN<9>, SN<10>, SN<11>,
    X,      X,      X,     X,     SN<16>, X,     SN<18>, X,     X,     X,     SN<22>};

// Target 22 by source code.
constexpr ConversionRoutine kToScientificRow[kEngineTypeCount] = {
    X,          UD<22>,     SD<2, 22>, SD<3, 22>, SD<4, 22>, SD<5, 22>,
    vh_packed_to_scientific,           C7<22>,    BI<8, 22>, BI<9, 22>,
    vhcfsn,     vhcfsn,     X,         X,         X,         X,
    vh_convert_en_to_scientific,       X,         SD<18, 22>, X,        X,
    X,          SN<22>};

// Numeric text routines by code.
constexpr NumericTextRoutine kNumericTextRoutines[kEngineTypeCount] = {
    nullptr,
    vh_decimal_numeric_text_of<1>,
    vh_decimal_numeric_text_of<2>,
    vh_decimal_numeric_text_of<3>,
    vh_decimal_numeric_text_of<4>,
    vh_decimal_numeric_text_of<5>,
    vh_packed_digits,
    vh_code7_numeric_text,
    vh_signed_integer_numeric_text,
    vh_unsigned_integer_numeric_text,
    vh_float_numeric_text,
    vh_float_numeric_text,
    nullptr,
    nullptr,
    nullptr,
    vh_datetime_digits,
    nullptr,
    nullptr,
    vh_decimal_numeric_text_of<18>,
    nullptr,
    vh_null_numeric_text,
    nullptr,
    vh_scientific_numeric_text,
};

int alwaysOrderSafe() { return 1; }
int neverOrderSafe() { return 0; }

struct OrderSafety {
  ConversionRoutine routine;
  int (*predicate)();
};

// Searched by routine address. A routine that is not listed counts as not order safe, so a new
// routine to character form has to be entered here before vh_conversion_keeps_key_order answers 1
// for it.
constexpr OrderSafety kOrderSafety[] = {
    {vh_signed_integer_to_key, alwaysOrderSafe},
    {vh_unsigned_integer_key, alwaysOrderSafe},
    {vh_float_to_key, alwaysOrderSafe},
    {vhchfas, neverOrderSafe},
};

// Bit n (0 the most significant bit of the first byte) of a bit string.
int bitAt(const unsigned char* bytes, int32_t n) { return (bytes[n / 8] >> (7 - n % 8)) & 1; }

// Changes one bit by reading and rewriting its byte, so the neighbouring bits survive. For n = 10
// the byte is 10 / 8 = 1 and the mask is 1 << (7 - 2) = 0x20.
void setBit(unsigned char* bytes, int32_t n, int value) {
  auto mask = static_cast<unsigned char>(1u << (7 - n % 8));
  if (value != 0) {
    bytes[n / 8] |= mask;
  } else {
    bytes[n / 8] &= static_cast<unsigned char>(~mask);
  }
}

}  // namespace

// The length matters only for codes 10 and 17, where it separates the float formats; for the other
// codes it is ignored. The cases that end in vhinterr rely on it not returning: otherwise code 10
// of length 12 would run on into the case of code 8 and be taken for class 6.
int vh_conversion_class(int32_t code, int32_t length) {
  switch (code) {
    case 0: return 0;
    case 1: return 1;
    case 11: return 2;
    case 10:
      if (length == 8) return 3;
      if (length == 16) return 4;
      // Lengths of zero and below land here too and count as single precision; 5 to 7, 9 to 15 and
      // anything above 16 go on to the internal error.
      if (length <= 4) return 5;
      vhinterr("VHCVFIX", 1);
    case 8: return 6;
    case 3: return 7;
    case 2: return 8;
    case 6: return 9;
    case 5: return 10;
    case 4: return 11;
    case 9: return 12;
    case 7: return 13;
    case 17:
      if (length == 4) return 14;
      if (length == 8) return 15;
      vhinterr("VHCVFIX", 4);
    case 18: return 16;
    // Some of these codes are handled by vhcvfix before it asks for a class, but not in every
    // role. A datetime target for a source of code 1, for example, passes all the special rows and
    // stops here with error 5 instead of yielding null.
    case 12: case 13: case 14: case 15: case 16: case 20: case 21: case 22:
      vhinterr("VHCVFIX", 5);
    default:
      vhinterr("VHCVFIX", 6);
  }
}

// The special rows are tried in a fixed order, sources before targets, and the first match
// decides. Lengths play no part until the class matrix at the end, so for the special types the
// chosen routine has to check lengths itself if it needs to.
ConversionRoutine vhcvfix(int32_t sourceCode, int32_t sourceLength, int32_t targetCode,
                          int32_t targetLength) {
  // Guards every table access below: the special rows have kEngineTypeCount entries and are
  // indexed directly with the codes.
  if (sourceCode < 0 || sourceCode >= kEngineTypeCount || targetCode < 0 ||
      targetCode >= kEngineTypeCount) {
    vhinterr("VHCVFIX", 6);
  }
  if (sourceCode == kTypeDatetime) return kDatetimeRow[targetCode];
  // Has to come before the bit test below, which would answer null for a null value going into a
  // bit field instead of the entry that clears the field.
  if (sourceCode == kTypeNull) return vh_null_conversion_routines()[targetCode];
  if (sourceCode == kTypeEditedNumeric) return kEditedRow[targetCode];
  if (targetCode == kTypeEditedNumeric) return kToEditedRow[sourceCode];
  // Bits convert only to bits. The routine returned is a placeholder that must be exchanged
  // through vh_bit_conversion_routine, since bit fields need offsets and counts rather than byte
  // lengths.
  if (sourceCode == kTypeBit || targetCode == kTypeBit) {
    return sourceCode == kTypeBit && targetCode == kTypeBit ? vh_copy_bits_entry : nullptr;
  }
  // Without this test a large object would reach vh_conversion_class and stop the process, where
  // null merely reports that no conversion exists.
  if (sourceCode == kTypeLargeObject || targetCode == kTypeLargeObject) return nullptr;
  if (sourceCode == kTypeScientific) return kScientificRow[targetCode];
  if (targetCode == kTypeScientific) return kToScientificRow[sourceCode];
  // The row is the source class, the column the target class. Code 10 of length 8 into code 11
  // gives row 3, column 2, which is vhcgfdf.
  return kMatrix[vh_conversion_class(sourceCode, sourceLength)]
                [vh_conversion_class(targetCode, targetLength)];
}

int vhcvconf(int settingNumber) {
  static const int kSettings[5] = {1, 0, 3, 5, 7};
  if (settingNumber < 0 || settingNumber > 4) vhinterr("vhcvconf", 1);
  return kSettings[settingNumber];
}

// Compares addresses only and never calls the routine, so null is accepted and gives 0 like any
// unlisted routine.
int vh_conversion_keeps_key_order(ConversionRoutine routine) {
  for (const OrderSafety& entry : kOrderSafety) {
    if (entry.routine == routine) return entry.predicate();
  }
  return 0;
}

int vh_encoding_routine_keeps_key_order(FieldEncodingRoutine routine) {
  return routine == vh_encode_key_to_signed || routine == vh_encode_key_to_unsigned ||
                 routine == vh_encode_signed_to_key || routine == vh_encode_unsigned_to_key
             ? 1
             : 0;
}

// Unlike vhcvfix, a code out of range gives null here and not an internal error, so callers cannot
// tell it from a valid code without numeric text.
NumericTextRoutine vh_numeric_text_routine(int32_t code) {
  if (code < 0 || code >= kEngineTypeCount) return nullptr;
  return kNumericTextRoutines[code];
}

// Works bit by bit, so source and target may start at different positions within their bytes.
// Values are aligned at the first bit: 3 source bits into 5 target bits at offset 2 fill bits 2 to
// 4 and clear bits 5 and 6, while a longer source loses its last bits.
int vh_copy_bits(const void* source, int32_t sourceBitOffset, int32_t sourceBitCount,
                 void* target, int32_t targetBitOffset, int32_t targetBitCount) {
  const auto* in = static_cast<const unsigned char*>(source);
  auto* out = static_cast<unsigned char*>(target);
  int32_t copied = sourceBitCount < targetBitCount ? sourceBitCount : targetBitCount;
  int32_t i = 0;
  for (; i < copied; ++i) {
    // Offsets count from 1 and the bit helpers from 0, hence the - 1. Bits are copied in ascending
    // order, so a target that overlaps the source at a later position would read bits already
    // overwritten.
    setBit(out, targetBitOffset - 1 + i, bitAt(in, sourceBitOffset - 1 + i));
  }
  // Continues with the i left by the copy loop; it does nothing when the source supplied enough
  // bits.
  for (; i < targetBitCount; ++i) setBit(out, targetBitOffset - 1 + i, 0);
  return kConversionSuccess;
}

// The range may cross byte boundaries: offset 7 with count 4 clears the last two bits of the first
// byte and the first two of the second. A count of zero or less changes nothing.
void bitfield_clear(void* data, int32_t bitOffset, int32_t bitCount) {
  auto* out = static_cast<unsigned char*>(data);
  for (int32_t i = 0; i < bitCount; ++i) setBit(out, bitOffset - 1 + i, 0);
}

// Takes the source arguments only to match BitConversionRoutine; they are not read.
int vh_clear_bits(const void*, int32_t, int32_t, void* target, int32_t targetBitOffset,
                  int32_t targetBitCount) {
  bitfield_clear(target, targetBitOffset, targetBitCount);
  return kConversionSuccess;
}

// Serves as an address to compare, with the signature vhcvfix has to return.
int vh_copy_bits_entry(const void*, int32_t, void*, int32_t, ConversionStatus*) {
  vhinterr("VHCVFIX", 7);
}

// Its body equals that of vh_copy_bits_entry, yet the two must keep distinct addresses. If a
// linker option folded identical functions into one, vh_bit_conversion_routine would choose the
// copy for a null value.
int vh_null_bit_entry(const void*, int32_t, void*, int32_t, ConversionStatus*) {
  vhinterr("VHCVFIX", 7);
}

// Call this on the result of vhcvfix before using it. Null means either an ordinary routine,
// called with byte lengths, or that the entry itself was null, so test the entry first.
BitConversionRoutine vh_bit_conversion_routine(ConversionRoutine entry) {
  if (entry == vh_copy_bits_entry) return vh_copy_bits;
  if (entry == vh_null_bit_entry) return vh_clear_bits;
  return nullptr;
}
