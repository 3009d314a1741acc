// ToUpper and ToLower; see VHCaseConversionFunctionNode.h.
#include "engine/functions/VHCaseConversionFunctionNode.h"

#include <cstring>

#include "common/MessageFormatting/MessageRecord.h"
#include "common/ValueHandling/UnicodeFieldTests.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"
#include "engine/conversions/vhdtclas.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/language/vhscan.h"

namespace {

constexpr int kMsgKeyword = 2113;          // CSAO
constexpr int kMsgKeywordEncoded = 2496;   // CAFU
constexpr std::int32_t kBufferSize = 65535;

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
  *cls = kTypeClassCharacter;
  return true;
}

int VHCaseConversionFunctionNode::getExpectedArgumentDescription(std::int32_t, const char** text,
                                                                 std::int32_t* length) {
  *text = getTextKindName(false);
  *length = static_cast<std::int32_t>(std::strlen(*text));
  return 1;
}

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
  if (sameKeyword(text, length, "ASCII")) {
    setTable(upperCase(), true);
  } else if (!sameKeyword(text, length, "EXTENDEDASCII")) {
    vhperr(kMsgKeyword, 32, messageLocation(at, &where), 2, kInsertText, text, length,
           kInsertText, name, static_cast<int>(std::strlen(name)));
    argument->valid = 0;
    return false;
  }
  if (encoding_ != kEncodingDefaultAscii) {
    vhperr(kMsgKeywordEncoded, 32, messageLocation(at, &where), 2, kInsertText, text, length,
           kInsertText, name, static_cast<int>(std::strlen(name)));
    argument->valid = 0;
    return false;
  }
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
  if (*status != 0) {
    *value = text;
    *length = textLength;
    return result;
  }
  if (encoding_ != kEncodingDefaultAscii) {
    vh_raise_not_built("not built: ToUpper and ToLower of an encoded text");
  }
  const std::int32_t n = textLength < scratchSize ? textLength : scratchSize;
  for (std::int32_t i = 0; i < n; ++i) scratch[i] = table_[text[i]];
  *value = scratch;
  *length = n;
  return result;
}
