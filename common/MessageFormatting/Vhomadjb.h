// Appending printf-style output to a buffer that grows as needed, and printing a message text
// template with typed arguments into such a buffer.
//
// Buffers come from a GarbageCollectedMemoryAllocator; with a null allocator they come from the
// C heap (malloc and free). Every append of the message formatters goes through here.
#pragma once

#include <cstdint>

class GarbageCollectedMemoryAllocator;

// Appends the formatted text at length, doubling *capacity (and moving *buffer) until it fits
// with its NUL; returns the new length. A format the private formatter refuses is a broken
// invariant.
int vhomadjb(GarbageCollectedMemoryAllocator* allocator, char** buffer, int* capacity, int length,
             const char* format, ...);

// One argument of a message text: a text (length and bytes, feeding "%.*s") or an integer.
struct TemplateArgument {
  enum Kind : int32_t { kAbsent = 0, kText = 1, kInteger = 2, kEmpty = 3 };
  Kind kind;
  int32_t length;       // kText
  const char* pointer;  // kText
  int64_t value;        // kInteger
};

// Appends the template with conversion i fed by arguments[i] (i counted from 0; a conversion
// past count gets an absent argument); returns the new length. A text argument gives a "*"
// its length and "%s" its bytes; an integer gives a "*" or an integer conversion its value; a
// conversion whose argument is of the other kind gets zero values (an empty text, 0), and one
// whose argument is kEmpty prints nothing at all. "%%" prints "%". No byte is read beyond an
// argument's own length.
int vhomadjb_template(GarbageCollectedMemoryAllocator* allocator, char** buffer, int* capacity,
                      int length, const char* text, const TemplateArgument* arguments, int count);

// A block of size bytes from the allocator (the C heap when null); exhaustion is an internal error.
char* vhomadjb_allocate(GarbageCollectedMemoryAllocator* allocator, int64_t size);
// Releases a block that vhomadjb_allocate gave.
void vhomadjb_release(GarbageCollectedMemoryAllocator* allocator, char* block);
