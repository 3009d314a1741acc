// Conversion specifications: the record that tells a field encoding routine how to bring one
// field between its stored form (another character set, foreign signs, foreign byte order or
// floating-point format) and the engine's native form.
//
// One record is made per field and direction, from the invocation's general area; the native
// side comes from the native data attributes (vh_default_number_format). Direction 1 describes
// the field as the source and the native form as the target (reading); direction 0 the reverse
// (writing).
#pragma once

#include <cstdint>

struct FieldEncodingDescriptor;
struct NumberFormatRecord;

// Type 0 (character): every byte goes through one table.
struct CharacterTranslationRecord {
  std::int32_t kind;            // 0 for a character record
  const unsigned char* table;   // source byte -> target byte
};

// Types 1-7, 16, 18 and 22 (numbers written as text and packed decimals): the digit, sign and
// byte translations of the decimal encoding routines and the sign re-encoding.
struct DecimalTranslationRecord {
  const unsigned char* inputTable;   // source byte -> native character
  const unsigned char* outputTable;  // native character -> target byte
  std::int32_t inputMode;     // 1: zoned digits, sign in the high half-byte; 2: embedded-sign forms
  std::int32_t outputMode;    // the same for the written side
  std::int32_t signConvention;  // how strictly the source's sign is read (sign classification)
  std::int32_t keepSign;      // packed decimal: keep the source's sign half-byte
  std::int32_t strict;        // an unrecognised sign byte is an error
  std::int32_t lowHalfByteDigits;  // a digit may be taken from a byte's low half-byte
};

// Types 8 and 9 (binary integers): the byte order of the source and the one to produce
// (1 big-endian, 2 little-endian).
struct ByteOrderRecord {
  std::int32_t sourceByteOrder;
  std::int32_t targetByteOrder;
};

// Types 10 and 11 (floating point): formats 1 native single, 2 native double, 3 hexadecimal
// floating point. Each side carries its format and an order word: the field's byte order on the
// field's side, the native kind (1 for type 10, 2 for type 11) on the native side.
struct FloatConversionRecord {
  std::int32_t sourceFormat;
  std::int32_t targetFormat;
  std::int32_t sourceOrder;
  std::int32_t targetOrder;
  std::int32_t formWord;       // the field's further form word
};

// The conversion specification of a field of the data type described by its encoding
// descriptor, in the direction given: a CharacterTranslationRecord (type 0), a
// DecimalTranslationRecord (1-7, 16, 18, 22), a ByteOrderRecord (8, 9), a FloatConversionRecord
// (10, 11) or a DateValueFormatter (15, made from the field's date format). Another data type
// is internal error "VHFDSPEC" 5; a native sign convention code outside 1-4 is "VHFDSPEC" 3; a
// decimal type without a native sign form (22 when writing) and a missing descriptor are
// internal errors of vhfdspec.
void* vhfdspec(int dataType, const FieldEncodingDescriptor* formatRecord, int direction);

// The same against a given description of the native side.
void* vhfdspec_native(int dataType, const FieldEncodingDescriptor* formatRecord, int direction,
                      const NumberFormatRecord* native);
