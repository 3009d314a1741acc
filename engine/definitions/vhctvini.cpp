// Byte images of task constants; see vhctvini.h.
#include "engine/definitions/vhctvini.h"

#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/FieldProcessingInfo.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/definitions/vhcven.h"
#include "engine/definitions/vhcvfix.h"
#include "engine/definitions/vhcvstat.h"
#include "engine/definitions/vhnumchr.h"
#include "engine/sort/vhvalset.h"

namespace {


// Turns a task constant into a block of bytes with its length, engine type and bit flag. The
// switch in vhctvini reads the value words as the constant's kind lays them out and builds the
// image; vhctvini_constant_image reaches it from a ValueSpec, and vh_make_constant_value wraps the
// result in a descriptor and field processing information. An image gets storage of its own from
// vhgtmef rather than pointing into the constant. Empty values still ask for one byte, so a
// request for zero bytes is not made.
void* copyOf(const void* bytes, int64_t length) {
  void* copy = vhgtmef(length > 0 ? length : 1);
  if (length > 0) std::memcpy(copy, bytes, static_cast<size_t>(length));
  return copy;
}

}  // namespace

void vhctvini(const ConditionOperand* constant, void** outBytes, int32_t* outLength,
              int32_t* outType, int32_t* outBitFlag) {
  *outBitFlag = 0;
  // The kind decides what the value words mean, and their order differs: kind 1 has the text first
  // and the length second, kind 5 the length first and the text second. Reading a word under the
  // wrong kind would treat a length as a pointer.
  switch (constant->constantKind) {
    case 1: {  // text, repeated
      const auto* text = reinterpret_cast<const char*>(constant->valueWords[0]);
      const auto length = static_cast<int64_t>(constant->valueWords[1]);
      // A repeat count of zero, one or less means the text is taken once. With text "ab" and count
      // 3 the image is "ababab" and the length 6.
      const int64_t count = constant->repeatCount > 1 ? constant->repeatCount : 1;
      auto* image = static_cast<char*>(vhgtmef(length * count > 0 ? length * count : 1));
      for (int64_t i = 0; i < count && length > 0; ++i) std::memcpy(image + i * length, text, length);
      *outBytes = image;
      *outLength = static_cast<int32_t>(length * count);
      *outType = 0;
      return;
    }
    case 3: {  // 4-byte integer
      // The word is narrowed to its low 32 bits, and the image is those four bytes in the
      // machine's own byte order.
      const auto value = static_cast<int32_t>(static_cast<int64_t>(constant->valueWords[0]));
      *outBytes = copyOf(&value, 4);
      *outLength = 4;
      *outType = 8;
      return;
    }
    case 5: {  // number text: a plain decimal text is its own edited numeric
      const auto length = static_cast<int64_t>(constant->valueWords[0]);
      const auto* text = reinterpret_cast<const char*>(constant->valueWords[1]);
      // "12.5" holds no exponent letter and is copied as its four characters, while "1E3" takes
      // the conversion path. An empty text matches neither letter and gives an image of length 0.
      if (std::memchr(text, 'E', length) != nullptr || std::memchr(text, 'e', length) != nullptr) {
        // An exponent: the value written out as edited numeric, then its canonical form.
        const int32_t natural = vhenlen(22, static_cast<int32_t>(length));
        auto* edited = static_cast<char*>(vhgtmef(natural + 2));
        // The edited form is sized by vhenlen for code 22, which is 328 with a one-byte decimal
        // point, whatever the length of the text. No routine for the pair of codes is an internal
        // error, because the call below needs one.
        ConversionRoutine routine = vhcvfix(22, static_cast<int32_t>(length), 16, natural);
        if (routine == nullptr) vhinterr("VHCTVINI", 2);
        ConversionStatus status{1, -1, -1};
        routine(text, static_cast<int32_t>(length), edited, natural, &status);
        auto* work = static_cast<char*>(vhgtmef(natural + 2));
        const char* canonical = nullptr;
        int32_t canonicalLength = 0;
        vh_canonical_edited_numeric(edited, natural, work, &canonical, &canonicalLength);
        *outBytes = copyOf(canonical, canonicalLength);
        *outLength = canonicalLength;
        *outType = 16;
        return;
      }
      *outBytes = copyOf(text, length);
      *outLength = static_cast<int32_t>(length);
      *outType = 16;
      return;
    }
    // The length must be stored before the copy, which reads it back through outLength.
    case 6: {  // binary value of an engine type
      *outType = static_cast<int32_t>(constant->valueWords[0]);
      *outLength = static_cast<int32_t>(constant->valueWords[1]);
      *outBytes = copyOf(reinterpret_cast<const void*>(constant->valueWords[2]), *outLength);
      return;
    }
    case 7: {  // today's date: eight zero bytes
      *outBytes = vhgtmef(8);
      std::memset(*outBytes, 0, 8);
      *outLength = 8;
      *outType = 9;
      return;
    }
    case 2: {  // bit string, repeated: bit length x count bits, rounded up to bytes
      const auto* text = reinterpret_cast<const char*>(constant->valueWords[0]);
      const auto bitLength = static_cast<int32_t>(constant->valueWords[1]);
      const int32_t count = constant->repeatCount > 1 ? constant->repeatCount : 1;
      // The length reported for this kind counts bits, not bytes. "101" repeated 4 times gives 12
      // bits, held in (12 + 7) / 8 = 2 bytes.
      const int32_t bits = bitLength * count;
      const int32_t bytes = (bits + 7) / 8;
      auto* image = static_cast<unsigned char*>(vhgtmef(bytes > 0 ? bytes : 1));
      // The loop below only sets bits, so the zeros, including the unused low bits of the last
      // byte, come from this clearing.
      std::memset(image, 0, static_cast<size_t>(bytes > 0 ? bytes : 1));
      for (int32_t i = 0; i < bits; ++i) {
        // Bits fill a byte from its highest position down: 101101101101 becomes 0xB6 0xD0. With a
        // bit length of 0 the loop does not run, so the remainder is never taken by zero.
        if (text[i % bitLength] == '1') image[i / 8] |= static_cast<unsigned char>(0x80 >> (i % 8));
      }
      *outBytes = image;
      *outLength = bits;
      *outType = 19;
      *outBitFlag = 1;
      return;
    }
    case 4:  // large integer: its 16 packed bytes
      *outBytes = copyOf(reinterpret_cast<const void*>(constant->valueWords[0]), 16);
      *outLength = 16;
      *outType = 6;
      return;
    default:
      vhinterr("VHCTVINI", 1);
  }
}

FieldProcessingInfo* vh_make_constant_value(const ConditionOperand* constant) {
  void* bytes = nullptr;
  int32_t length = 0;
  int32_t type = 0;
  int32_t bitFlag = 0;
  // For a bit string, length comes back in bits and is passed on in that unit to both the
  // descriptor and the field information.
  vhctvini(constant, &bytes, &length, &type, &bitFlag);
  ProcessingDescriptor* value = vh_new_value_descriptor(bytes, bitFlag, length);
  value->dataType = type;
  // A character text brought to a longer length is filled with blanks, as fields are.
  if (type == 0) value->padByte = ' ';
  return vh_new_field_processing_info(static_cast<uint32_t>(type), static_cast<uint32_t>(length),
                                      0, 0, nullptr, value, nullptr, nullptr, nullptr, nullptr);
}

void vhctvini_constant_image(const ValueSpec* value, void** outBytes, int32_t* outLength,
                             int32_t* outType, int32_t* outBitFlag) {
  if (value == nullptr) vhinterr("VHCTVINI", 3);
  // Constants wrapped in an encoded value are converted into their encoding, which this build
  // cannot do yet.
  if (value->valueKind != 1) vh_raise_not_built();
  vhctvini(static_cast<const ConditionOperand*>(value->node), outBytes, outLength, outType,
           outBitFlag);
}
