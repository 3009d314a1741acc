// Field encoding routines between a foreign representation of a field and the native one.
//
// Every routine takes (source, source length, target, target length, translation record,
// status). The character and decimal members read DecimalTranslationRecord (or a
// CharacterTranslationRecord for vhfcchch); when a byte does not translate, the whole source is
// copied byte for byte through the input and output tables, 83 is raised when the status asks,
// and 83 is returned.
#pragma once

#include <cstdint>

#include "engine/conversions/vhcvfix.h"
#include "engine/conversions/vhfdspec.h"
#include "engine/conversions/vhrvfld.h"

// Code 0 to 0: every byte through the record's table. A record of kind 1 is internal error
// "vhfcchch" 1.
int vhfcchch(const void* source, int32_t sourceLength, void* target, int32_t targetLength,
             const void* translation, ConversionStatus* status);
// Code 1: every byte through the digit translation.
int vh_encode_unsigned_decimal(const void* source, int32_t sourceLength, void* target,
                               int32_t targetLength, const void* translation,
                               ConversionStatus* status);
// Code 2 (sign first) and 4 (sign last): the sign byte through the separate-sign translation, the
// rest through the digit translation.
int vh_encode_separate_sign(const void* source, int32_t sourceLength, void* target,
                            int32_t targetLength, const void* translation,
                            ConversionStatus* status);
int vh_encode_trailing_separate(const void* source, int32_t sourceLength, void* target,
                                int32_t targetLength, const void* translation,
                                ConversionStatus* status);
// Codes 3 and 18 (sign byte first) and 5 (last): the sign byte re-encoded by vhmvesgn for the
// target code (code 3 or 18, and 5 or 7), the rest through the digit translation.
int vh_encode_leading_embedded(const void* source, int32_t sourceLength, void* target,
                               int32_t targetLength, const void* translation,
                               ConversionStatus* status);
int vh_encode_leading_embedded_to18(const void* source, int32_t sourceLength, void* target,
                                    int32_t targetLength, const void* translation,
                                    ConversionStatus* status);
int vh_encode_trailing_embedded(const void* source, int32_t sourceLength, void* target,
                                int32_t targetLength, const void* translation,
                                ConversionStatus* status);
int vh_encode_trailing_embedded_to7(const void* source, int32_t sourceLength, void* target,
                                    int32_t targetLength, const void* translation,
                                    ConversionStatus* status);
// Code 7 to 5 and 7: the same with the code-7 sign form.
int vh_encode_trailing_embedded2(const void* source, int32_t sourceLength, void* target,
                                 int32_t targetLength, const void* translation,
                                 ConversionStatus* status);
int vh_encode_trailing_embedded2_to5(const void* source, int32_t sourceLength, void* target,
                                     int32_t targetLength, const void* translation,
                                     ConversionStatus* status);
// Packed decimal: digits checked, the sign half-byte classified: plus becomes F unless the
// record keeps the sign; minus is kept when it does and an error otherwise.
int vh_encode_packed(const void* source, int32_t sourceLength, void* target, int32_t targetLength,
                     const void* translation, ConversionStatus* status);
// Edited numeric: the text up to its first sign or digit through the tables, the rest through
// the digit translation; an all-blank text, or one starting with another character, is 83.
int vh_encode_edited_numeric(const void* source, int32_t sourceLength, void* target,
                             int32_t targetLength, const void* translation,
                             ConversionStatus* status);
// Floating point between the hexadecimal floating-point form (format 3, big-endian) and the
// native forms (1 single, 2 double) by the FloatConversionRecord. A single-precision target out
// of range gives 74 (above) or 82 (below) with the narrowed value written.
int vhfcflfl(const void* source, int32_t sourceLength, void* target, int32_t targetLength,
             const void* translation, ConversionStatus* status);

// The field encoding routine of a (code, length, target code, length) pair, or none.
FieldEncodingRoutine vh_field_encoding_routine(int32_t code, int32_t length, int32_t targetCode,
                                               int32_t targetLength);

// Character key forms to and from binary integers, with the translation record's byte order:
// key to integer first and then the byte order; the byte order first and then the key form.
int vh_encode_key_to_signed(const void* source, int32_t sourceLength, void* target,
                            int32_t targetLength, const void* translation,
                            ConversionStatus* status);
int vh_encode_key_to_unsigned(const void* source, int32_t sourceLength, void* target,
                              int32_t targetLength, const void* translation,
                              ConversionStatus* status);
int vh_encode_signed_to_key(const void* source, int32_t sourceLength, void* target,
                            int32_t targetLength, const void* translation,
                            ConversionStatus* status);
int vh_encode_unsigned_to_key(const void* source, int32_t sourceLength, void* target,
                              int32_t targetLength, const void* translation,
                              ConversionStatus* status);
// A binary integer copied, its bytes reversed when the record's two byte orders differ.
int vh_encode_byte_order(const void* source, int32_t sourceLength, void* target,
                         int32_t targetLength, const void* translation, ConversionStatus* status);
