// Bounded printf-like formatter used to expand message texts into fixed buffers.
#pragma once

#include <cstdarg>
#include <cstddef>

// Formats into buffer, never writing more than size - 1 bytes plus a terminating NUL.
// Returns the number of bytes written (without the NUL); -1 when size is 0 or the output
// reached size - 1 bytes (cut, or exactly filling the buffer); -2 for a null buffer or format
// and for an invalid conversion (the output so far is kept and terminated).
// Conversions: d i u o x X c s e f g E G n p with flags "-+ #0", width, precision and the
// length modifiers h, l (64-bit integers) and L (long double).
int bounded_format(char* buffer, size_t size, const char* format, ...);

// The va_list form of bounded_format.
int bounded_vformat(char* buffer, size_t size, const char* format, va_list arguments);
