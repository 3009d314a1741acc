// ToUpper and ToLower; see VHCaseConversionFunctionNode.h.
#include "engine/functions/VHCaseConversionFunctionNode.h"

#include <cstdint>
#include <cstring>

#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/UnicodeStringUtilities.h"
#include "common/MessageFormatting/MessageRecord.h"
#include "common/ValueHandling/ICUUtility.h"
#include "common/ValueHandling/UnicodeFieldTests.h"
#include "engine/conversions/UnicodeConverterOfVarnholt.h"
#include "engine/definitions/DerivedLayoutHelper.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"
#include "engine/conversions/vhdtclas.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/fields/RecordInstance.h"
#include "engine/language/vhscan.h"

namespace {

// Maps the letters of a text argument to upper or lower case, by one of two routes chosen from the
// argument's encoding. Text in the default ASCII encoding goes byte by byte through a 256-entry
// table; other text is mapped as UTF-16 in the machine's byte order, with a conversion before and
// after when it is not already in that form. checkArgument settles the encoding, result format and
// converters, getArgumentFormat then sizes the converters, and evaluate relies on both for each
// record. Results lie in buffers that the next evaluation reuses.
constexpr int kMsgKeyword = 2113;          // CSAO
constexpr int kMsgKeywordEncoded = 2496;   // CAFU
constexpr std::int32_t kBufferSize = 65535;

// The machine's own UTF-16 form, in which the Unicode-services component maps case.
EncodingEnum nativeUtf16() {
  // The value 1 is stored as bytes 01 00 on a little-endian machine and 00 01 on a big-endian one,
  // so the first byte tells the order.
  const std::uint16_t probe = 1;
  unsigned char first = 0;
  std::memcpy(&first, &probe, 1);
  return first == 1 ? kEncodingUtf16LE : kEncodingUtf16BE;
}

bool isNativeUtf16(std::int32_t encoding) {
  return encoding >= kEncodingUtf16 && encoding <= kEncodingUtf16LE &&
         unicode_encoding_is_native_order(static_cast<EncodingEnum>(encoding)) != 0;
}

UnicodeConverterOfVarnholt* newConverter(EncodingEnum from, EncodingEnum to) {
  UnicodeConverterOfVarnholt* converter = unicode_converter_new();
  converter->setSourceByEncoding(from, 0);
  converter->setTargetByEncoding(to, 0);
  return converter;
}

// Only the text is folded to upper case, so the keyword must be given in capitals: "Ascii" matches
// "ASCII". Comparing lengths first keeps the loop inside both strings, and the text needs no
// terminating zero.
bool sameKeyword(const char* text, std::int32_t length, const char* keyword) {
  if (static_cast<std::int32_t>(std::strlen(keyword)) != length) return false;
  for (std::int32_t i = 0; i < length; ++i) {
    char c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != keyword[i]) return false;
  }
  return true;
}

}  // namespace

VHCaseConversionFunctionNode::VHCaseConversionFunctionNode() { scratchSize = kBufferSize; }

// The string utilities and the second buffer are not taken over; the copy makes its own when it
// first maps encoded text.
VHCaseConversionFunctionNode::VHCaseConversionFunctionNode(
    const VHCaseConversionFunctionNode& source)
    : VHFunctionNode(source),
      resultLength_(source.resultLength_),
      variable_(source.variable_),
      resultFormat_(source.resultFormat_),
      encoding_(source.encoding_) {
  std::memcpy(table_, source.table_, sizeof table_);
  // Each copy converts and maps into buffers of its own.
  if (source.toUtf16_ != nullptr) toUtf16_ = unicode_converter_copy(source.toUtf16_);
  if (source.fromUtf16_ != nullptr) fromUtf16_ = unicode_converter_copy(source.fromUtf16_);
}

VHCaseConversionFunctionNode::~VHCaseConversionFunctionNode() = default;

// Starts from the identity, so bytes that are not letters pass unchanged and an earlier, wider
// table is fully replaced. For upper case, 0x62 becomes 0x42 and, unless ascii is set, 0xE9
// becomes 0xC9.
void VHCaseConversionFunctionNode::setTable(bool upper, bool ascii) {
  for (int b = 0; b < 256; ++b) table_[b] = static_cast<unsigned char>(b);
  const int from = upper ? 0x61 : 0x41;
  const int to = upper ? 0x41 : 0x61;
  for (int i = 0; i < 26; ++i) table_[from + i] = static_cast<unsigned char>(to + i);
  if (ascii) return;
  // ISO 8859-1 letters: 0xC0-0xDE and 0xE0-0xFE, without the signs 0xD7 and 0xF7.
  const int extendedFrom = upper ? 0xE0 : 0xC0;
  const int extendedTo = upper ? 0xC0 : 0xE0;
  for (int i = 0; i <= 0x1E; ++i) {
    // Offset 0x17 is where the two signs lie: 0xC0 + 0x17 = 0xD7 and 0xE0 + 0x17 = 0xF7.
    if (i == 0x17) continue;
    table_[extendedFrom + i] = static_cast<unsigned char>(extendedTo + i);
  }
}

void VHCaseConversionFunctionNode::getResultFormat(std::int32_t* type, std::int32_t* length,
                                                   std::int32_t* variable, void** format) {
  *type = 0;
  *length = resultLength_;
  *variable = variable_;
  *format = resultFormat_;
}

bool VHCaseConversionFunctionNode::getExpectedArgumentClass(std::int32_t, std::int32_t* cls) {
  return expectTextArgument(cls);
}

int VHCaseConversionFunctionNode::getExpectedArgumentDescription(std::int32_t, const char** text,
                                                                 std::int32_t* length) {
  return describeTextArgument(text, length);
}

// Argument 1 must be checked before argument 2, because the keyword is accepted or refused by the
// encoding stored here. A refusal marks the argument invalid as well as answering false.
bool VHCaseConversionFunctionNode::checkArgument(std::int32_t n, ValueAttributes* argument,
                                                 const TextPosition* at) {
  if (n == 1) {
    resultLength_ = argument->length;
    variable_ = fieldproperties_length_open(argument);
    resultFormat_ = argument->format;
    encoding_ = static_cast<std::int32_t>(
        getFieldEncoding(static_cast<std::int32_t>(argument->dataType), argument->format));
    if (encoding_ != kEncodingDefaultAscii) {
      // Case mapping may change the length of an encoded text.
      resultLength_ = 0;
      variable_ = 1;
      if (!isNativeUtf16(encoding_)) {
        const auto id = static_cast<EncodingEnum>(encoding_);
        TokenLocation where{};
        if (!checkConversion(id, nativeUtf16(), messageLocation(at, &where))) {
          argument->valid = 0;
          return false;
        }
        // The two converters are made together, so the rest of the class tests toUtf16_ alone to
        // know whether both exist.
        toUtf16_ = newConverter(id, nativeUtf16());
        fromUtf16_ = newConverter(nativeUtf16(), id);
      }
    }
    return true;
  }
  const char* text = nullptr;
  std::int32_t length = 0;
  if (!getConstantTextArgument(2, at, &text, &length)) {
    argument->valid = 0;
    return false;
  }
  TokenLocation where{};
  // ASCII narrows the table to the 26 basic letters; EXTENDEDASCII leaves the table as it stands,
  // and any other word is refused.
  if (sameKeyword(text, length, "ASCII")) {
    setTable(upperCase(), true);
  } else if (!sameKeyword(text, length, "EXTENDEDASCII")) {
    vhperr(kMsgKeyword, 32, messageLocation(at, &where), 2, kInsertText, text, length,
           kInsertText, name, static_cast<int>(std::strlen(name)));
    argument->valid = 0;
    return false;
  }
  // Both keywords choose a byte table, which encoded text never goes through, so even a valid
  // keyword is refused here.
  if (encoding_ != kEncodingDefaultAscii) {
    vhperr(kMsgKeywordEncoded, 32, messageLocation(at, &where), 2, kInsertText, text, length,
           kInsertText, name, static_cast<int>(std::strlen(name)));
    argument->valid = 0;
    return false;
  }
  return true;
}

void VHCaseConversionFunctionNode::getArgumentFormat(std::int32_t n,
                                                     FieldProcessingInfo* argument,
                                                     std::int32_t* type, std::int32_t* length,
                                                     std::int32_t* fixed, void** format) {
  VHFunctionNode::getArgumentFormat(n, argument, type, length, fixed, format);
  // A nonzero buffer size shows that the converters are already prepared, so repeated calls do
  // nothing more.
  if (n != 1 || toUtf16_ == nullptr || toUtf16_->getBufferSize() != 0) return;
  // An argument of open length has no positive length to size by and gets the full buffer. The way
  // back always does, since mapping may lengthen the text.
  toUtf16_->prepareConversion(*length > 0 ? *length : kBufferSize, true, 0, false);
  fromUtf16_->prepareConversion(kBufferSize, true, 0, false);
}

bool VHCaseConversionFunctionNode::mapEncoded(RecordInstance* record, ValueEvaluationState* state,
                                              const unsigned char* text, std::int32_t textLength,
                                              const unsigned char** value, std::int32_t* length,
                                              std::int32_t* status) {
  // Created on first use, so nodes that handle only default ASCII text never need the Unicode
  // component or the extra 65535 bytes.
  if (!utilities_) {
    auto* icu = static_cast<ICUUtility*>(vh_get_icu_utility());
    if (icu == nullptr) reportInternalError("VHCaseConversionFunctionNode", __LINE__);
    utilities_.reset(icu->createStringUtilities());
    mapped_.reset(new unsigned char[kBufferSize]);
  }
  // Positions passed to the converters count from 1, with 0 standing for a value without an
  // offset: offset 0 gives 1, offset 9 gives 10.
  const std::int32_t position = state->valueOffset >= 0 ? state->valueOffset + 1 : 0;
  const unsigned char* units = text;
  std::int32_t unitsLength = textLength;
  if (toUtf16_ != nullptr) {
    const char* converted = nullptr;
    int code = 0;
    if (!toUtf16_->convertField(record->data, record->length, position,
                                reinterpret_cast<const char*>(text), textLength, &converted,
                                &unitsLength, &code)) {
      *status = code != 0 ? code : kValueConversionFailed;
      return false;
    }
    units = reinterpret_cast<const unsigned char*>(converted);
  } else if ((reinterpret_cast<std::uintptr_t>(text) & 1) != 0) {
    // The component reads 16-bit units: a text at an odd address is aligned first.
    unitsLength = textLength < kBufferSize ? textLength : kBufferSize;
    std::memcpy(mapped_.get(), text, static_cast<size_t>(unitsLength));
    units = mapped_.get();
  }
  // UTF-16 units are two bytes, so a stray last byte is dropped: a length of 7 becomes 6.
  unitsLength &= ~1;
  // Native text is mapped into the result buffer, other text into the second buffer.
  unsigned char* target = toUtf16_ != nullptr ? mapped_.get() : scratch;
  // Goes in as the room in the target, 65534 bytes or 32767 whole units, and comes back as the
  // length of the mapped text.
  std::int32_t mappedLength = kBufferSize & ~1;
  const bool mapped =
      upperCase() ? unicode_to_upper_utf16(utilities_.get(), units, unitsLength, target,
                                           &mappedLength)
                  : unicode_to_lower_utf16(utilities_.get(), units, unitsLength, target,
                                           &mappedLength);
  if (!mapped) {
    *status = kValueConversionFailed;
    return false;
  }
  if (toUtf16_ == nullptr) {
    *value = target;
    *length = mappedLength;
    return true;
  }
  // The mapped text returns to the argument's own encoding, because the result is described with
  // the argument's format.
  const char* back = nullptr;
  int code = 0;
  if (!fromUtf16_->convertField(record->data, record->length, position,
                                reinterpret_cast<const char*>(target), mappedLength, &back,
                                length, &code)) {
    *status = code != 0 ? code : kValueConversionFailed;
    return false;
  }
  *value = reinterpret_cast<const unsigned char*>(back);
  return true;
}

int VHCaseConversionFunctionNode::evaluate(RecordInstance* record, ValueEvaluationState* state,
                                           const unsigned char** value, std::int32_t* bitOffset,
                                           std::int32_t* length, ValueResultFormat* format,
                                           std::int32_t* status) {
  const unsigned char* text = nullptr;
  std::int32_t textLength = 0;
  const int result = readArgument(1, record, state, &text, &textLength, format, status);
  *bitOffset = 0;
  // A status set while reading the argument is passed on with the text unmapped.
  if (*status != 0) {
    *value = text;
    *length = textLength;
    return result;
  }
  if (encoding_ != kEncodingDefaultAscii) {
    // When mapping fails, the status is already set and the result is given length 0, so no partly
    // mapped text is delivered.
    if (!mapEncoded(record, state, text, textLength, value, length, status)) {
      *value = text;
      *length = 0;
    }
    return result;
  }
  // Text beyond the result buffer is cut off. The mapping writes to scratch and leaves the
  // argument's bytes, which may lie in the record, unchanged.
  const std::int32_t n = textLength < scratchSize ? textLength : scratchSize;
  for (std::int32_t i = 0; i < n; ++i) scratch[i] = table_[text[i]];
  *value = scratch;
  *length = n;
  return result;
}
