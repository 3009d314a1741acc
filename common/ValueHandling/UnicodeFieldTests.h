// Encoding tests of engine fields that the engine core calls as plain functions.
#pragma once

#include <cstdint>

// 1 for the data types that can carry a Unicode encoding (1-5, 7, 16, 18, 22).
int unicode_is_unicode_data_type(int32_t dataType);

// 1 when the field's character set (the first word of its encoding descriptor) needs converting:
// EBCDIC and Unicode (2-15) for character data and numbers written as text, the locale's charset
// (16) for character data; for a large object, when it holds its LOB object. 0 for a field
// without a descriptor and for the other types, whose descriptor holds no charset.
int unicode_field_needs_conversion(int32_t dataType, const void* descriptor);

// 1 when the field's encoding is UTF-8, UTF-16 or UTF-32 (charset 13-15); 0 for a field without
// a descriptor or of a type that carries no charset.
int unicode_field_is_utf(int32_t dataType, const void* descriptor);

// 1 when the field's encoding is EBCDIC or one of the EBCDIC code pages (charset 2-12); 0 for a
// field without a descriptor or of a type that carries no charset.
int unicode_field_is_ebcdic(int32_t dataType, const void* descriptor);
