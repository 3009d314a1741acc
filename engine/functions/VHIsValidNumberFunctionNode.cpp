// The IsValidNumber function and the number test of texts; see VHIsValidNumberFunctionNode.h.
#include "engine/functions/VHIsValidNumberFunctionNode.h"

#include <cstring>

#include "common/Generic/Utilities/LocaleConventions.h"
#include "engine/api/vhlocale.h"
#include "engine/conversions/vhdtclas.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/definitions/FieldProcessingInfo.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/fields/RecordInstance.h"

// Scans once from the left: blanks and tabs, one optional sign, digits mixed with thousands
// separators, then at most one decimal point followed by digits only. With point "." and separator
// ",", the text " -1,234.5" gives 1, while "1.2,3" gives 0 because a separator may not follow the
// point.
int vh_is_numeric_text(const char* text, std::int32_t length) {
  const LocaleConventions* conventions = vhlocale_conventions();
  const char* point = ".";
  std::int32_t pointLength = 1;
  const char* separator = "";
  std::int32_t separatorLength = 0;
  // Without conventions the point is a full stop and there is no separator. The locale's pieces
  // are given as pointer and length, and may be longer than one byte.
  if (conventions != nullptr) {
    if (conventions->decimalPoint != nullptr && conventions->decimalPointLength > 0) {
      point = conventions->decimalPoint;
      pointLength = conventions->decimalPointLength;
    }
    if (conventions->thousandsSeparator != nullptr) {
      separator = conventions->thousandsSeparator;
      separatorLength = conventions->thousandsSeparatorLength;
    }
  }
  auto startsWith = [&](std::int32_t at, const char* piece, std::int32_t pieceLength) {
    // A piece of length 0 never matches; otherwise an empty separator would match everywhere and
    // the loop would not advance. The length test keeps memcmp inside the text.
    return pieceLength > 0 && length - at >= pieceLength &&
           std::memcmp(text + at, piece, static_cast<size_t>(pieceLength)) == 0;
  };
  std::int32_t i = 0;
  while (i < length && (text[i] == ' ' || text[i] == '\t')) ++i;
  // An empty text, or one of blanks and tabs only, counts as numeric. Blanks are skipped only at
  // the front, so "12 " gives 0.
  if (i == length) return 1;
  if (text[i] == '+' || text[i] == '-') ++i;
  while (i < length) {
    if (text[i] >= '0' && text[i] <= '9') {
      ++i;
    } else if (startsWith(i, separator, separatorLength)) {
      i += separatorLength;
    } else if (startsWith(i, point, pointLength)) {
      i += pointLength;
      // The rest of the text is settled here, so a second point or a trailing blank gives 0.
      for (; i < length; ++i) {
        if (text[i] < '0' || text[i] > '9') return 0;
      }
      return 1;
    } else {
      return 0;
    }
  }
  return 1;
}

VHFunctionNode* VHIsValidNumberFunctionNode::clone() const {
  return new VHIsValidNumberFunctionNode(*this);
}

void VHIsValidNumberFunctionNode::getResultFormat(std::int32_t* type, std::int32_t* length,
                                                  std::int32_t* variable, void** format) {
  *type = 8;
  *length = 4;
  *variable = 0;
  *format = nullptr;
}

bool VHIsValidNumberFunctionNode::getFixedResultLength(std::int32_t* length) {
  *length = 4;
  return true;
}

bool VHIsValidNumberFunctionNode::checkArgument(std::int32_t n, ValueAttributes* argument,
                                                const TextPosition* at) {
  // Relies on the order of the class constants: a class above datetime is rejected with a message
  // listing number, date and text.
  if (vhdtclas(static_cast<std::int32_t>(argument->dataType)) > kTypeClassDatetime) {
    const char* names[] = {getNumberKindName(false), getDateKindName(false),
                           getTextKindName(false)};
    const char* text = nullptr;
    std::int32_t length = 0;
    joinKindNames(names, 3, &text, &length);
    argument->valid = 0;
    reportExpectedKind(n, text, length - 1, at);
    return false;
  }
  const char* text = nullptr;
  std::int32_t length = 0;
  // A text constant is judged once, here; evaluate then returns constantValue_ without reading the
  // argument.
  if (valuereference_literal_text(getArgument(n - 1), &text, &length, nullptr) != 0) {
    constantResult_ = 1;
    constantValue_ = vh_is_numeric_text(text, length);
  }
  return true;
}

void VHIsValidNumberFunctionNode::getArgumentFormat(std::int32_t n, FieldProcessingInfo* argument,
                                                    std::int32_t* type, std::int32_t* length,
                                                    std::int32_t* fixed, void** format) {
  // A numeric argument is requested in one fixed 8-byte form, and numericArgument_ keeps its
  // value, so evaluate need only see whether the read succeeded.
  if (vhdtclas(static_cast<std::int32_t>(argument->dataType)) == kTypeClassNumeric) {
    *type = 11;
    *length = 8;
    *fixed = 1;
    *format = nullptr;
    return;
  }
  // Any other argument arrives in the form the base class chooses, and evaluate has to examine its
  // characters.
  numericArgument_ = 0;
  VHFunctionNode::getArgumentFormat(n, argument, type, length, fixed, format);
}

int VHIsValidNumberFunctionNode::evaluate(RecordInstance* record, ValueEvaluationState* state,
                                          const unsigned char** value, std::int32_t* bitOffset,
                                          std::int32_t* length, ValueResultFormat* format,
                                          std::int32_t* status) {
  vhfunction_count_evaluation();
  std::int32_t answer = constantValue_;
  int result = 0;
  if (constantResult_ == 0) {
    // A value that cannot be read is no number: the conversion reports nothing.
    const std::int32_t saved = state->conversionFlag;
    // Silenced for this one read and restored before the outcome is used, so later conversions
    // with the same state are not affected.
    state->conversionFlag = 0;
    const unsigned char* bytes = nullptr;
    std::int32_t size = 0;
    std::int32_t argumentStatus = 0;
    result = readArgument(1, record, state, &bytes, &size, format, &argumentStatus);
    state->conversionFlag = saved;
    if (argumentStatus != 0) {
      // The failure becomes the answer 0 and is not passed on: *status is set to 0 below.
      answer = 0;
    } else if (numericArgument_ != 0) {
      // The conversion to a number has succeeded, which is the whole test for a numeric argument.
      answer = 1;
    } else {
      answer = vh_is_numeric_text(reinterpret_cast<const char*>(bytes), size);
    }
  }
  // The result lies in the node's scratch and lasts until its next evaluation. The format that
  // readArgument filled in describes the argument, so it is replaced by the empty one.
  std::memcpy(scratch, &answer, sizeof answer);
  *format = vh_empty_result_format();
  *value = scratch;
  *bitOffset = 0;
  *length = 4;
  *status = 0;
  return result;
}
