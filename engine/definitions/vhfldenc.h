// Field encoding routines between a foreign representation of a field and the native one.
#pragma once

#include <cstdint>

#include "engine/definitions/vhcvfix.h"

// Character key forms to and from binary integers, with the translation record's byte order.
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
