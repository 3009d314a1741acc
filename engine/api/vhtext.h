// Counted texts of the engine core: a length and the bytes, no terminating NUL implied. Records
// and private copies come from the invocation's general area.
#pragma once

#include <cstdint>

#include "common/Generic/Utilities/CountedText.h"

// The string's length, 0 for none.
std::int32_t vhtext_length_of(const char* string);

// A new CountedText borrowing the data.
CountedText* vhtext_wrap(const char* data, std::int32_t length);
CountedText* vhtext_wrap_cstring(const char* string);

// A new CountedText with a private copy of the data / of a NUL-terminated string.
CountedText* vhtext_copy(const char* data, std::int32_t length);
CountedText* vhtext_from_cstring(const char* string);

// A new NUL-terminated copy (length + 1 bytes).
char* vhtext_to_cstring(const char* data, std::int32_t length);
char* vhtext_dup_cstring(const char* string);

// text becomes text + other (other + text) in a new buffer; the old buffer is freed. Nothing
// happens when other is empty.
void vhtext_append(CountedText* text, const CountedText* other);
void vhtext_prepend(CountedText* text, const CountedText* other);

// Same length and strncmp-equal over that length (so the comparison stops at a NUL).
int vhtext_equals(const CountedText* text, const CountedText* other);

// 1 for none or length 0.
int vhtext_is_empty(const CountedText* text);

// target gets the length and a private copy (no bytes for a length of 0 or less).
void vhtext_clone_into(const CountedText* source, CountedText* target);
