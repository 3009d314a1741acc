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

#include "common/Generic/Utilities/EncodingEnum.h"

// Encoding of a field of an engine data type with its descriptor (null: none): 9 without a
// descriptor; character data and numbers written as text by their charset code and byte-order
// flag; a large object by its LOBObject; other types 9.
EncodingEnum getFieldEncoding(int32_t dataType, const void* descriptor);
// The same with the default resolved: 8 for character data and other types, 7 for numbers
// written as text and large objects.
EncodingEnum getEffectiveFieldEncoding(int32_t dataType, const void* descriptor);
// An encoding id as data of the type reads it: the default (9) is 8 for character data and 7
// for numbers written as text and large objects; types that carry no charset give 8.
EncodingEnum resolveDefaultEncoding(int32_t dataType, EncodingEnum id);
// Whether data of the type in the charset needs converting.
bool charsetNeedsConversion(int32_t dataType, int32_t charsetCode);
bool fieldNeedsConversion(int32_t dataType, const void* descriptor);
// Two fields of one type in the same encoding (any two EBCDIC code pages count as the same).
bool fieldsSameEncoding(int32_t typeA, const void* descriptorA, int32_t typeB,
                        const void* descriptorB);
// Two numbers-as-text fields: both descriptors present (and equal).
bool unicodeFieldsMatch(int32_t typeA, const void* descriptorA, int32_t typeB,
                        const void* descriptorB);
// Encodings of one type that read the same data.
bool areEncodingsCompatible(int32_t typeA, EncodingEnum idA, int32_t typeB, EncodingEnum idB);
// One byte per character.
bool isSingleByteEncoding(EncodingEnum id);
bool isUnicodeDataType(int32_t dataType);

int unicode_charset_of_encoding(int id);
int unicode_encoding_of_charset(int charsetCode);
int unicode_charset_needs_conversion(int32_t dataType, int32_t charsetCode);
int unicode_encoding_is_native_order(int id);
int unicode_get_field_encoding(int32_t dataType, const void* descriptor);
int unicode_get_effective_field_encoding(int32_t dataType, const void* descriptor);
int unicode_charsets_differ(int32_t typeA, const void* descriptorA, int32_t typeB,
                            const void* descriptorB);
int unicode_encoding_is_ascii_compatible(int id);
int unicode_field_is_ascii_compatible(int32_t dataType, const void* descriptor);
int unicode_fields_same_encoding(int32_t typeA, const void* descriptorA, int32_t typeB,
                                 const void* descriptorB);
int unicode_unicode_types_same_encoding(int32_t typeA, const void* descriptorA, int32_t typeB,
                                        const void* descriptorB);
int unicode_encodings_compatible(int32_t typeA, int idA, int32_t typeB, int idB);
