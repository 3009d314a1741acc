// CharacterLengthOf; see VHCharacterLengthOfFunctionNode.h.
#include "engine/functions/VHCharacterLengthOfFunctionNode.h"

#include <cstring>

#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/UnicodeFieldTests.h"
#include "engine/api/vherrframe.h"
#include "engine/conversions/UnicodeConverterOfVarnholt.h"
#include "engine/conversions/vhdtclas.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/fields/RecordInstance.h"
#include "engine/language/vhscan.h"

// Counts the characters of one text argument and delivers the count as a 4-byte unsigned integer
// in scratch. analyseArgument settles the encoding and, for locale text, creates the UTF-32
// converter; getArgumentFormat then gives that converter its buffer once the text's length is
// known. For each record evaluate either converts the text and divides its UTF-32 length by four,
// or passes the raw bytes to count, which needs no state and no conversion. Analysis therefore has
// to come before evaluation, because encoding_ and toUtf32_ decide which way is taken.
VHCharacterLengthOfFunctionNode::VHCharacterLengthOfFunctionNode() { scratchSize = 4; }

VHCharacterLengthOfFunctionNode::VHCharacterLengthOfFunctionNode(
    const VHCharacterLengthOfFunctionNode& source)
    : VHFunctionNode(source), encoding_(source.encoding_) {
  if (source.toUtf32_ != nullptr) toUtf32_ = unicode_converter_copy(source.toUtf32_);
}

std::uint32_t VHCharacterLengthOfFunctionNode::count(const unsigned char* text,
                                                     std::int32_t length,
                                                     std::int32_t encoding) {
  std::uint32_t n = 0;
  if (encoding == kEncodingUtf8) {
    // Continuation bytes have the bit pattern 10xxxxxx and are skipped, so a character counts
    // once, at its lead byte: C3 A9 gives 1.
    for (std::int32_t i = 0; i < length; ++i) n += (text[i] & 0xC0) != 0x80 ? 1 : 0;
    return n;
  }
  if (encoding >= kEncodingUtf16 && encoding <= kEncodingUtf16LE) {
    // Every 16-bit unit but the low half of a surrogate pair starts a character.
    const bool native = unicode_encoding_is_native_order(encoding) != 0;
    const std::uint16_t probe = 1;
    // The lowest byte of probe is 1 on a little-endian machine. Plain UTF-16 is big-endian when
    // the machine is little-endian and the text is not in native order, or when the machine is
    // big-endian and the text is.
    unsigned char first = 0;
    std::memcpy(&first, &probe, 1);
    const bool bigEndian = encoding == kEncodingUtf16BE ||
                           (encoding == kEncodingUtf16 && (first == 1) != native);
    // An odd last byte forms no unit and is ignored: 5 bytes are read as 2 units.
    for (std::int32_t i = 0; i + 1 < length; i += 2) {
      const unsigned char high = bigEndian ? text[i] : text[i + 1];
      // Low surrogates lie in DC00 to DFFF, so the high byte alone identifies them: D83D DE00
      // counts 1 for the first unit and 0 for the second.
      n += (high >= 0xDC && high <= 0xDF) ? 0 : 1;
    }
    return n;
  }
  if (encoding >= kEncodingUtf32 && encoding <= kEncodingUtf32LE) {
    // An incomplete last unit is dropped by the division: 10 bytes give 2.
    return static_cast<std::uint32_t>(length / 4);
  }
  return static_cast<std::uint32_t>(length);
}

void VHCharacterLengthOfFunctionNode::getResultFormat(std::int32_t* type, std::int32_t* length,
                                                      std::int32_t* variable, void** format) {
  *type = 9;
  *length = 4;
  *variable = 0;
  *format = nullptr;
}

bool VHCharacterLengthOfFunctionNode::getFixedResultLength(std::int32_t* length) {
  *length = 4;
  return true;
}

bool VHCharacterLengthOfFunctionNode::getExpectedArgumentClass(std::int32_t, std::int32_t* cls) {
  return expectTextArgument(cls);
}

int VHCharacterLengthOfFunctionNode::getExpectedArgumentDescription(std::int32_t,
                                                                    const char** text,
                                                                    std::int32_t* length) {
  return describeTextArgument(text, length);
}

int VHCharacterLengthOfFunctionNode::analyseArgument(std::int32_t n, const TextPosition* at,
                                                     FieldResolutionContext* context,
                                                     ReferenceSet* references,
                                                     ValueAttributes* result) {
  const int flag = VHFunctionNode::analyseArgument(n, at, context, references, result);
  if (result->valid == 0) return flag;
  encoding_ = static_cast<std::int32_t>(
      getFieldEncoding(static_cast<std::int32_t>(result->dataType), result->format));
  if (encoding_ == kEncodingAscii) reportInternalError("VHCharacterLengthOfFunctionNode", 1);
  // The null test keeps a converter that an earlier analysis already made. When no conversion to
  // UTF-32 is possible the argument becomes invalid and no converter is created.
  if (encoding_ == kEncodingLocal && toUtf32_ == nullptr) {
    TokenLocation scratchLocation{};
    if (!checkConversion(kEncodingLocal, kEncodingUtf32LE,
                         messageLocation(at, &scratchLocation))) {
      result->valid = 0;
      return flag;
    }
    toUtf32_ = unicode_converter_new();
    toUtf32_->setSourceByEncoding(kEncodingLocal, 0);
    toUtf32_->setTargetByEncoding(kEncodingUtf32LE, 0);
  }
  return flag;
}

void VHCharacterLengthOfFunctionNode::getArgumentFormat(std::int32_t n,
                                                        FieldProcessingInfo* argument,
                                                        std::int32_t* type, std::int32_t* length,
                                                        std::int32_t* fixed, void** format) {
  VHFunctionNode::getArgumentFormat(n, argument, type, length, fixed, format);
  // A buffer size of zero means the converter is not prepared yet, so repeated calls prepare it
  // once. A text without a fixed length gets room for 65535 bytes.
  if (toUtf32_ != nullptr && toUtf32_->getBufferSize() == 0) {
    toUtf32_->prepareConversion(*length > 0 ? *length : 65535, true, 0, false);
  }
}

int VHCharacterLengthOfFunctionNode::evaluate(RecordInstance* record, ValueEvaluationState* state,
                                              const unsigned char** value,
                                              std::int32_t* bitOffset, std::int32_t* length,
                                              ValueResultFormat* format, std::int32_t* status) {
  const unsigned char* text = nullptr;
  std::int32_t textLength = 0;
  const int result = readArgument(1, record, state, &text, &textLength, format, status);
  std::uint32_t characters = 0;
  if (*status == 0) {
    if (toUtf32_ != nullptr) {
      const char* units = nullptr;
      std::int32_t unitsLength = 0;
      int code = 0;
      // The position passed on is one-based, with 0 for a value that has no offset in the record:
      // offset 4 becomes 5.
      const std::int32_t position = state->valueOffset >= 0 ? state->valueOffset + 1 : 0;
      if (toUtf32_->convertField(record->data, record->length, position,
                                 reinterpret_cast<const char*>(text), textLength, &units,
                                 &unitsLength, &code)) {
        // UTF-32 takes four bytes a character, so 12 converted bytes are 3 characters.
        characters = static_cast<std::uint32_t>(unitsLength / 4);
      } else {
        *status = code != 0 ? code : kValueConversionFailed;
      }
    } else {
      characters = count(text, textLength, encoding_);
    }
  }
  // After a failed read or conversion the count is still 0; the caller gets a full 4-byte value
  // and learns of the failure from status.
  std::memcpy(scratch, &characters, sizeof characters);
  *format = vh_empty_result_format();
  *value = scratch;
  *bitOffset = 0;
  *length = 4;
  return result;
}
