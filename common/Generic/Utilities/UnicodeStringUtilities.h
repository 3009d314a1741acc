// Substring, case mapping, trimming and code-point decoding of UTF-8, UTF-16 and UTF-32 text for
// the expression functions. The Unicode algorithms are the wrapper's; this object handles byte
// order and alignment around them in its work buffer, so one object serves one thread.
#pragma once

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "common/Generic/Utilities/AlignmentMask.h"
#include "common/Generic/Utilities/Cloneable.h"
#include "common/Generic/Utilities/EncodingEnum.h"

class IcuWrapper;

class UnicodeStringUtilities : public Cloneable {
 public:
  UnicodeStringUtilities();
  ~UnicodeStringUtilities() override;
  UnicodeStringUtilities& operator=(const UnicodeStringUtilities&) = delete;

  // A copy with the same wrapper and error text and a work buffer of its own.
  Cloneable* clone() const override;

  // Stores the wrapper (not owned); once only.
  void setWrapper(IcuWrapper* wrapper);
  // The error text of the last call.
  std::string getErrorText() const { return errorText_; }

  // Characters [start, start + count) (0-based) of UTF-8 text, as the wrapper gives them.
  void substringUtf8(const void* text, int32_t length, int32_t start, int32_t count,
                     const void** piece, int32_t* pieceLength);
  // The same for UTF-16 text in host order (native) or the other order; a piece of a text that
  // had to be copied lies in the work buffer, in the text's own byte order.
  void substringUtf16(const void* text, int32_t length, int32_t start, int32_t count,
                      bool native, bool alignedKnown, const void** piece, int32_t* pieceLength);
  // Removes code points of the set from the leading (0), trailing (1) or both (2) ends of text
  // of the encoding id (0-6; other ids do nothing).
  void trim(const void* text, int32_t length, const std::vector<uint32_t>& set, EncodingEnum id,
            bool native, bool alignedKnown, int side, const void** piece, int32_t* pieceLength);
  // Appends the code points of text of the encoding id (0-6 and 9).
  void decodeCodePoints(const void* text, int32_t length, EncodingEnum id, bool native,
                        bool alignedKnown, std::vector<uint32_t>* codePoints);

 private:
  friend bool unicode_to_upper_utf16(UnicodeStringUtilities*, const void*, int32_t, void*,
                                     int32_t*);
  friend bool unicode_to_lower_utf16(UnicodeStringUtilities*, const void*, int32_t, void*,
                                     int32_t*);

  UnicodeStringUtilities(const UnicodeStringUtilities& other);

  // Makes room for length bytes in the work buffer.
  uint8_t* workBuffer(int32_t length);
  // Host-order, aligned UTF-16: the text itself, or a swapped or aligned copy in the buffer.
  const uint16_t* prepareUtf16(const void* text, int32_t length, bool native, bool alignedKnown);
  // Host-order UTF-32: the text itself, or a copy reversed per unit in the buffer.
  const uint8_t* prepareUtf32(const void* text, int32_t length, bool native);

  IcuWrapper* wrapper_ = nullptr;         // not owned
  std::string errorText_;                 // of the last call
  std::unique_ptr<uint32_t[]> buffer_;    // work buffer, 4-byte aligned
  int32_t bufferSize_ = 32;               // its size in bytes
  AlignmentMask mask_{1};                 // alignment of 16-bit units
};

// A utilities object with a 32-byte work buffer and no wrapper; the caller owns it.
UnicodeStringUtilities* newUnicodeStringUtilities();

// Case mapping of host-order UTF-16 text for the upper- and lower-case functions: the target
// length is the capacity in bytes on entry and the mapped length on return; returns the
// wrapper's success flag and keeps its error text.
bool unicode_to_upper_utf16(UnicodeStringUtilities* utilities, const void* source,
                            int32_t sourceLength, void* target, int32_t* targetLength);
bool unicode_to_lower_utf16(UnicodeStringUtilities* utilities, const void* source,
                            int32_t sourceLength, void* target, int32_t* targetLength);

// The length of the longest prefix that ends on a complete UTF-8 character, decided by the last
// lead byte within the final four bytes; false, with nothing stored, when there is none.
bool utf8_complete_prefix_length(const void* text, uint32_t length, uint32_t* prefixLength);
