// Field encoding routines between a foreign representation of a field and the native one.
//
// Built so far: the binary integer members (byte order and the character key forms); the
// character, decimal, packed, edited-numeric and floating-point members are not built yet.
#pragma once

#include <cstdint>

#include "engine/definitions/vhcvfix.h"

// The translation record of binary fields: the field's byte order and the one to produce (1
// big-endian, 2 little-endian). The bytes are reversed when the two differ.
struct ByteOrderRecord {
  int32_t fieldOrder;
  int32_t producedOrder;
};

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
