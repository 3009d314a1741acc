// Routine choice for conversions between engine data types: the conversion classes, the 17 x 17
// class matrix and the special rows consulted before it, the conversion settings, the
// order-safety lookups of key conversions, the numeric text routines and the bit copy.
//
// A null routine means that the pair has no conversion; a stub routine stops the process with an
// internal error naming its pair (no declared field reaches one).
#pragma once

#include <cstdint>

#include "engine/conversions/vhcvstat.h"

// The conversion class 0-16 of a code and length. Internal errors "VHCVFIX": 1 code 10 of a
// length other than 8, 16 or at most 4; 4 code 17 of a length other than 4 or 8; 5 codes 12-16
// and 20-22; 6 code 19 and codes outside 0-22.
int vh_conversion_class(int32_t code, int32_t length);

// The routine that converts a value of the source code and length into the target code and
// length, or null.
ConversionRoutine vhcvfix(int32_t sourceCode, int32_t sourceLength, int32_t targetCode,
                          int32_t targetLength);

// The fixed conversion settings 0-4 (1, 0, 3, 5, 7); another number is internal error
// "vhcvconf" 1.
int vhcvconf(int settingNumber);

// 1 when the routine turns a number into a character image that sorts like the number.
int vh_conversion_keeps_key_order(ConversionRoutine routine);

// A field encoding routine: (source, length, target, length, translation record, status).
using FieldEncodingRoutine = int (*)(const void* source, int32_t sourceLength, void* target,
                                     int32_t targetLength, const void* translation,
                                     ConversionStatus* status);
// 1 for the four encoding routines between character and signed or unsigned binary integers.
int vh_encoding_routine_keeps_key_order(FieldEncodingRoutine routine);

// The numeric text routine of a code, or null (codes 0, 12-14, 16, 17, 19, 21 and others).
NumericTextRoutine vh_numeric_text_routine(int32_t code);

// Bit conversions are called with bit positions: (source byte, 1-based source bit offset,
// source bit count, target byte, 1-based target bit offset, target bit count). Bits are counted
// from the most significant bit of the byte on.
using BitConversionRoutine = int (*)(const void* source, int32_t sourceBitOffset,
                                     int32_t sourceBitCount, void* target,
                                     int32_t targetBitOffset, int32_t targetBitCount);

// Copies min(source count, target count) bits, leaving the other bits of each target byte
// unchanged, then clears the remaining target bits. Returns 42.
int vh_copy_bits(const void* source, int32_t sourceBitOffset, int32_t sourceBitCount,
                 void* target, int32_t targetBitOffset, int32_t targetBitCount);
// Clears bitCount bits of data from the 1-based bit offset on (bit 1 the most significant bit of
// the first byte); the other bits stay.
void bitfield_clear(void* data, int32_t bitOffset, int32_t bitCount);
// The bit routine of the null value into a bit field: clears the target bits. Returns 42.
int vh_clear_bits(const void* source, int32_t sourceBitOffset, int32_t sourceBitCount,
                  void* target, int32_t targetBitOffset, int32_t targetBitCount);

// The entries that vhcvfix gives for bit pairs (19 to 19, and 20 to 19). They stand for the bit
// routines above and must be called through vh_bit_conversion_routine: called with byte
// lengths they are internal error "VHCVFIX" 7.
int vh_copy_bits_entry(const void* source, int32_t sourceLength, void* target,
                       int32_t targetLength, ConversionStatus* status);
int vh_null_bit_entry(const void* source, int32_t sourceLength, void* target,
                      int32_t targetLength, ConversionStatus* status);
// The bit routine behind an entry of vhcvfix, or null when the entry is no bit entry.
BitConversionRoutine vh_bit_conversion_routine(ConversionRoutine entry);
