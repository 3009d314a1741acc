// Conversions from binary integers: signed (code 8) and unsigned (code 9), 1 to 8 bytes in the
// machine's (little-endian) byte order.
#pragma once

#include <cstdint>

#include "engine/conversions/vhcvstat.h"

// The conversion from sourceCode (8 or 9) to targetCode (1-9, 10, 11, 16, 18, 22).
int vh_binary_integer_convert(int32_t sourceCode, int32_t targetCode, const void* source,
                              int32_t sourceLength, void* target, int32_t targetLength,
                              ConversionStatus* status);

template <int32_t Source, int32_t Target>
int vh_binary_integer_to(const void* source, int32_t sourceLength, void* target,
                         int32_t targetLength, ConversionStatus* status) {
  return vh_binary_integer_convert(Source, Target, source, sourceLength, target, targetLength,
                                   status);
}

// Signed resize of n bytes into m: sign-extended when wider; when narrower the dropped bytes must
// be the sign fill, else 72 (raised at once when asked) and the largest positive m-byte value.
int vh_signed_resize(const void* source, int32_t sourceLength, void* target,
                     int32_t targetLength, ConversionStatus* status);
// Unsigned resize (the unsigned integer to unsigned integer converter): zero-extended when wider;
// when narrower a dropped byte that is not zero gives 72 and all bytes 0xFF.
int vh_uint_resize(const void* source, int32_t sourceLength, void* target, int32_t targetLength,
                   ConversionStatus* status);

// Signed integer key form: the bytes most significant first with the top bit inverted.
int vh_signed_integer_to_key(const void* source, int32_t sourceLength, void* target,
                             int32_t targetLength, ConversionStatus* status);
// Unsigned integer key form and back: the bytes reversed.
int vh_unsigned_integer_key(const void* source, int32_t sourceLength, void* target,
                            int32_t targetLength, ConversionStatus* status);
// The numeric text of a binary integer (numeric text routines of codes 8 and 9).
int vh_signed_integer_numeric_text(const void* source, int32_t sourceLength, char* work,
                                   int32_t* scale, char** text, int32_t* textLength,
                                   ConversionStatus* status);
int vh_unsigned_integer_numeric_text(const void* source, int32_t sourceLength, char* work,
                                     int32_t* scale, char** text, int32_t* textLength,
                                     ConversionStatus* status);

// Binary integers to the floating-point forms without arithmetic: internal error <name> 1.
int vhcsigf(const void* source, int32_t sourceLength, void* target, int32_t targetLength, ConversionStatus* status);
int vhcsihf(const void* source, int32_t sourceLength, void* target, int32_t targetLength, ConversionStatus* status);
int vhcuigf(const void* source, int32_t sourceLength, void* target, int32_t targetLength, ConversionStatus* status);
int vhcuihf(const void* source, int32_t sourceLength, void* target, int32_t targetLength, ConversionStatus* status);

// Width routines of the short integers, with the converter signature (the fixed lengths are not
// read): a 1-byte signed integer to leading separate sign text of the target length or to a
// double; a 2-byte unsigned integer widened to 4 bytes; a 1-byte unsigned integer to unsigned
// decimal digits of the target length.
int vh_int8_to_ls(const void* source, int32_t sourceLength, void* target, int32_t targetLength,
                  ConversionStatus* status);
int vh_int8_to_double(const void* source, int32_t sourceLength, void* target,
                      int32_t targetLength, ConversionStatus* status);
int vh_uint16_to_uint32(const void* source, int32_t sourceLength, void* target,
                        int32_t targetLength, ConversionStatus* status);
int vh_uint8_to_ud(const void* source, int32_t sourceLength, void* target, int32_t targetLength,
                   ConversionStatus* status);
