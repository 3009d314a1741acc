// The encoding of an engine field's data beside its data-type code.
//
// A small zeroed block of the invocation's general memory, copied whole when a field's
// description is copied. It is a variant record: what its words mean depends on the data type
// it accompanies.
//   type 0 (character)            code = engine charset code (0 default, 1 ASCII, 2 EBCDIC,
//                                 3-12 EBCDIC code pages, 13 UTF-8, 14 UTF-16, 15 UTF-32,
//                                 16 locale); characterByteOrder = the text is in the machine's
//                                 byte order
//   types 1-5, 7, 16, 18, 22      code = engine charset code; unicodeByteOrder = the same flag
//   (numbers written as text)     for these types, kept in a field of its own
//   types 8, 9, 13, 14            code = byte-order code (1 big-endian)
//   (binary integers)
//   type 15 (datetime)            the block starts with a pointer to the date specification
//                                 (the field's date-format node, see fieldEncodingPointer)
//   type 21 (large object)        the block starts with a pointer to the field's LOBObject
// A missing descriptor (null) means the default encoding for text types and native byte order
// for binary integers.
#pragma once

#include <cstdint>
#include <cstring>

struct FieldEncodingDescriptor {
  std::int32_t code;          // charset code, or byte-order code for binary integers
  bool characterByteOrder;    // type 0: the text is in the machine's byte order
  bool unicodeByteOrder;      // numbers written as text: the text is in the machine's byte order
  std::uint8_t unused[18];    // the rest of the zeroed block
};

static_assert(sizeof(FieldEncodingDescriptor) == 24, "a descriptor is a 24-byte block");

// The i-th 32-bit word of a descriptor (0-5), as the engine's conversion set-up reads it.
inline std::int32_t fieldEncodingWord(const FieldEncodingDescriptor* descriptor, int index) {
  std::int32_t word;
  std::memcpy(&word, reinterpret_cast<const unsigned char*>(descriptor) + 4 * index, sizeof word);
  return word;
}

// The pointer a descriptor of type 15 or 21 starts with.
inline void* fieldEncodingPointer(const FieldEncodingDescriptor* descriptor) {
  void* pointer;
  std::memcpy(&pointer, descriptor, sizeof pointer);
  return pointer;
}
