// The object that the Unicode-services driver library hands out: collation, the ASCII/UTF-16
// converter, case mapping, substrings, code points and trimming, each as one virtual operation.
// The driver ("lib" + name + ".so") exports `getIcuWrapperObject` (returns a new wrapper) and
// `deleteIcuWrapperObject` (destroys it); the engine calls the second once, when it is done.
//
// Conventions of every operation:
// - texts are a pointer and a 32-bit length; UTF-16 texts are in host order and 2-byte aligned,
//   and their lengths are in bytes except for the converter operations, which count 16-bit units
//   on the UTF-16 side;
// - a flag argument is the address of the caller's bool, read after the call as its success;
// - an error-text argument is the address of a C-string pointer that starts as "" and that the
//   wrapper may point at a text of its own (valid for the life of the process).
#pragma once

#include <stdint.h>

#include <vector>

struct IcuCollatorHandle;
struct IcuConverterHandle;

class IcuWrapper {
 public:
  virtual ~IcuWrapper() = default;

  // A new collator; null (with an error text) on failure.
  virtual IcuCollatorHandle* openCollator(const char** errorText) = 0;
  // A duplicate of a collator for another thread; null on failure.
  virtual IcuCollatorHandle* cloneCollator(IcuCollatorHandle* collator,
                                           const char** errorText) = 0;
  // Orders two UTF-16 texts (byte lengths): negative, 0 or positive.
  virtual int collateUtf16(IcuCollatorHandle* collator, const uint16_t* a, int32_t lengthA,
                           const uint16_t* b, int32_t lengthB) = 0;
  // Orders two UTF-8 texts; clears the flag and sets the error text on failure.
  virtual int collateUtf8(IcuCollatorHandle* collator, const char* a, int32_t lengthA,
                          const char* b, int32_t lengthB, bool* ok, const char** errorText) = 0;
  // Whether UTF-16 text a (byte length) contains UTF-16 text b, code unit for code unit.
  virtual bool containsUtf16(const uint16_t* a, int32_t lengthA, const uint16_t* b,
                             int32_t lengthB) = 0;
  virtual void closeCollator(IcuCollatorHandle* collator) = 0;

  // A new ASCII/UTF-16 converter; null (with an error text) on failure.
  virtual IcuConverterHandle* openConverter(const char** errorText) = 0;
  virtual IcuConverterHandle* cloneConverter(IcuConverterHandle* converter,
                                             const char** errorText) = 0;
  // ASCII bytes to UTF-16 units; capacity and result in units. A capacity too small fails (ok
  // false) with the units the whole text needs; any other failure answers 0.
  virtual int32_t asciiToUtf16(IcuConverterHandle* converter, const char* source, int32_t length,
                               uint16_t* target, int32_t capacity, bool* ok,
                               const char** errorText) = 0;
  // UTF-16 units to ASCII bytes; capacity and result in bytes; a capacity too small fails as
  // in asciiToUtf16.
  virtual int32_t utf16ToAscii(IcuConverterHandle* converter, const uint16_t* source,
                               int32_t length, char* target, int32_t capacity, bool* ok,
                               const char** errorText) = 0;
  // Full upper-case mapping of UTF-16 text; lengths, capacity and result in bytes.
  virtual int32_t toUpperUtf16(const uint16_t* source, int32_t length, uint16_t* target,
                               int32_t capacity, bool* ok, const char** errorText) = 0;
  // Full lower-case mapping of UTF-16 text; lengths, capacity and result in bytes.
  virtual int32_t toLowerUtf16(const uint16_t* source, int32_t length, uint16_t* target,
                               int32_t capacity, bool* ok, const char** errorText) = 0;
  virtual void closeConverter(IcuConverterHandle* converter) = 0;

  // The characters [start, start + count) of a text (0-based, clipped to the text) as a pointer
  // into it and a byte length.
  virtual void substringUtf8(const char* text, int32_t length, int32_t start, int32_t count,
                             const char** piece, int32_t* pieceLength) = 0;
  virtual void substringUtf16(const uint16_t* text, int32_t length, int32_t start, int32_t count,
                              const uint16_t** piece, int32_t* pieceLength) = 0;

  // The code point at the byte offset, which is advanced past it; negative when invalid.
  virtual int32_t nextCodePointUtf8(const char* text, int32_t length, int32_t* offset) = 0;
  virtual int32_t nextCodePointUtf16(const uint16_t* text, int32_t length, int32_t* offset) = 0;

  // The range that remains when code points of the set are removed from one or both ends.
  virtual void trimLeadingUtf8(const char* text, int32_t length, const std::vector<uint32_t>& set,
                               const char** piece, int32_t* pieceLength) = 0;
  virtual void trimTrailingUtf8(const char* text, int32_t length,
                                const std::vector<uint32_t>& set, const char** piece,
                                int32_t* pieceLength) = 0;
  virtual void trimBothUtf8(const char* text, int32_t length, const std::vector<uint32_t>& set,
                            const char** piece, int32_t* pieceLength) = 0;
  virtual void trimLeadingUtf16(const uint16_t* text, int32_t length,
                                const std::vector<uint32_t>& set, const uint16_t** piece,
                                int32_t* pieceLength) = 0;
  virtual void trimTrailingUtf16(const uint16_t* text, int32_t length,
                                 const std::vector<uint32_t>& set, const uint16_t** piece,
                                 int32_t* pieceLength) = 0;
  virtual void trimBothUtf16(const uint16_t* text, int32_t length,
                             const std::vector<uint32_t>& set, const uint16_t** piece,
                             int32_t* pieceLength) = 0;
};

// The entry points of the driver library, as the loader casts them.
using GetIcuWrapperObjectFunction = IcuWrapper* (*)();
using DeleteIcuWrapperObjectFunction = void (*)(IcuWrapper*);
