// The Encode function; see VHEncodeFunctionNode.h.
#include "engine/functions/VHEncodeFunctionNode.h"

#include <cstring>

#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/UnicodeFieldTests.h"
#include "engine/api/vhperr.h"
#include "engine/conversions/FieldEncodings.h"
#include "engine/conversions/UnicodeConverterOfVarnholt.h"
#include "engine/conversions/vhdtclas.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldProcessingInfo.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/fields/FieldResolution.h"
#include "engine/fields/RecordInstance.h"
#include "engine/language/vhscan.h"

namespace {

// Turns a text value into the encoding that a literal second argument names. The setup calls
// decide everything: checkArgument notes the source encoding from argument 1 and the target from
// argument 2, and validateArgument then settles the byte order and creates a converter only if the
// two encodings differ. A null converter_ therefore means that the value passes through as it is,
// which makeValueRecord and evaluate both rely on. Argument 1 must be checked before argument 2,
// because validating the second reads the source encoding found with the first.
constexpr int kMsgUnknownEncoding = 2306;  // INVENCOD
constexpr std::uint32_t kEncodedMark = 16;  // the value went through Encode

struct EncodingName {
  const char* name;
  std::int32_t id;
};

// Searched in this order.
constexpr EncodingName kEncodingNames[] = {
    {"UTF-8", 0},        {"UTF-16", 1},       {"UTF-16BE", 2},      {"UTF-16LE", 3},
    {"UTF-32", 4},       {"UTF-32BE", 5},     {"UTF-32LE", 6},      {"LOCAL", 7},
    {"ASCII", 8},        {"LOCALE", 7},       {"", 9},              {"EBCDIC", 10},
    {"CP37USA", 11},     {"CP297FRANCE", 12}, {"CP500GLOBAL", 13},  {"CP273GERMANY", 14},
    {"CP277DENMARK", 15}, {"CP278SWEDEN", 16}, {"CP280ITALY", 17},  {"CP284SPAIN", 18},
    {"CP285UK", 19},     {"CP871ICELAND", 20},
};

// Maps only a to z, whatever the C locale is, so other bytes in a name must match exactly.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Gives null when there is no position to report. Otherwise the result points into the caller's
// scratch, which must live until the message call has returned.
const TokenLocation* encodeMessageLocation(const TextPosition* at, TokenLocation* scratch) {
  if (at == nullptr || at->line == nullptr) return nullptr;
  auto* line = const_cast<TaskTextLine*>(at->line);
  *scratch = TokenLocation{line, at->column, line, at->column};
  return scratch;
}

}  // namespace

// Writes the id only on a match, so a caller's value survives a failed lookup. The text needs no
// terminator. For example, "utf-16" with length 6 skips "UTF-8" (5), matches "UTF-16" and gives 1.
bool vh_encoding_id_of_name(const char* text, std::int32_t length, std::int32_t* id) {
  for (const EncodingName& row : kEncodingNames) {
    // Equal length is required before any character is compared; this keeps the loop inside both
    // strings and stops "UTF-16" from matching "UTF-16BE".
    if (static_cast<std::int32_t>(std::strlen(row.name)) != length) continue;
    bool same = true;
    for (std::int32_t i = 0; i < length && same; ++i) same = upper(text[i]) == upper(row.name[i]);
    if (same) {
      *id = row.id;
      return true;
    }
  }
  return false;
}

// The copy shares the result descriptor's pointer with its source; only the converter is
// duplicated.
VHEncodeFunctionNode::VHEncodeFunctionNode(const VHEncodeFunctionNode& source)
    : VHFunctionNode(source),
      sourceEncoding_(source.sourceEncoding_),
      targetEncoding_(source.targetEncoding_),
      resultFormat_(source.resultFormat_) {
  // Each copy converts into a buffer of its own.
  if (source.converter_ != nullptr) converter_ = unicode_converter_copy(source.converter_);
}

int VHEncodeFunctionNode::getExpectedArgumentDescription(std::int32_t, const char** text,
                                                         std::int32_t* length) {
  return describeTextArgument(text, length);
}

bool VHEncodeFunctionNode::getExpectedArgumentClass(std::int32_t, std::int32_t* cls) {
  return expectTextArgument(cls);
}

void VHEncodeFunctionNode::getResultFormat(std::int32_t* type, std::int32_t* length,
                                           std::int32_t* variable, void** format) {
  // The target must have been resolved by validateArgument before the format is asked for; an
  // unresolved default here is an internal error.
  if (targetEncoding_ == kEncodingDefaultAscii) reportInternalError("VHEncodeFunctionNode", 275);
  *type = 0;
  *length = 0;
  *variable = 1;
  // The descriptor is made on the first call and reused, so the target has to be final by then. An
  // ASCII target keeps a null format.
  if (resultFormat_ == nullptr && targetEncoding_ != kEncodingAscii) {
    makeCharEncodingDescriptor(static_cast<EncodingEnum>(targetEncoding_), &resultFormat_);
  }
  *format = resultFormat_;
}

bool VHEncodeFunctionNode::checkArgument(std::int32_t n, ValueAttributes* argument,
                                         const TextPosition* at) {
  if (n == 1) {
    // The source encoding is a property of the argument's type and format, not of a single value,
    // so it is fixed here once for all records.
    sourceEncoding_ = getEffectiveFieldEncoding(static_cast<std::int32_t>(argument->dataType),
                                                argument->format);
    return true;
  }
  // The target must be known before any record is read, since the converter and the result format
  // are built from it; hence only a literal will do.
  if (requireTextLiteralArgument(name, n, getArgument(n - 1), at) == 0) {
    argument->valid = 0;
    return false;
  }
  const char* text = nullptr;
  std::int32_t length = 0;
  valuereference_literal_text(getArgument(n - 1), &text, &length, nullptr);
  std::int32_t id = 0;
  if (!vh_encoding_id_of_name(text, length, &id)) {
    TokenLocation scratchLocation{};
    vhperr(kMsgUnknownEncoding, 32, encodeMessageLocation(at, &scratchLocation), 1, kInsertText,
           text, length);
    argument->valid = 0;
    return false;
  }
  targetEncoding_ = id;
  return true;
}

bool VHEncodeFunctionNode::validateArgument(std::int32_t n, ValueAttributes* argument,
                                            FieldResolutionContext* context,
                                            const TextPosition* at) {
  if (!checkArgument(n, argument, at)) return false;
  if (n != 2) return true;
  // UTF-16 and UTF-32 name no byte order: the task's file encoding gives it.
  const std::int32_t fileEncoding = context != nullptr ? context->fileEncoding : 9;
  // Little-endian is taken only when the file encoding is exactly the little-endian form of the
  // same width. With a UTF-8 or even a UTF-32LE file, "UTF-16" becomes UTF-16BE, as it does
  // without a context.
  if (targetEncoding_ == kEncodingUtf16) {
    targetEncoding_ = fileEncoding == kEncodingUtf16LE ? kEncodingUtf16LE : kEncodingUtf16BE;
  } else if (targetEncoding_ == kEncodingUtf32) {
    targetEncoding_ = fileEncoding == kEncodingUtf32LE ? kEncodingUtf32LE : kEncodingUtf32BE;
  }
  // The result is character data, in which the default encoding is ASCII.
  targetEncoding_ = resolveDefaultEncoding(0, targetEncoding_);
  // Resolved like the target, so that a default encoding and plain ASCII compare as equal below.
  // The member keeps the unresolved id, which getSourceEncoding returns.
  const std::int32_t source = resolveDefaultEncoding(0, sourceEncoding_);
  // Cleared first so that validating again with equal encodings leaves no earlier converter in
  // use. The node does not own the converter, so nothing is deleted.
  converter_ = nullptr;
  if (source == targetEncoding_) return true;
  TokenLocation scratchLocation{};
  // The pair is checked before a converter is set up for it; a refused pair marks the argument
  // invalid.
  if (!checkConversion(static_cast<EncodingEnum>(source),
                       static_cast<EncodingEnum>(targetEncoding_),
                       encodeMessageLocation(at, &scratchLocation))) {
    argument->valid = 0;
    return false;
  }
  converter_ = unicode_converter_new();
  converter_->setSourceByEncoding(static_cast<EncodingEnum>(source), 0);
  converter_->setTargetByEncoding(static_cast<EncodingEnum>(targetEncoding_), 0);
  return true;
}

void VHEncodeFunctionNode::analyseArguments(const TextPosition* at,
                                            FieldResolutionContext* context,
                                            ReferenceSet* references, ValueAttributes* result,
                                            std::int32_t* flag) {
  VHFunctionNode::analyseArguments(at, context, references, result, flag);
  // Added after the base call, which works on the same result, and with an OR so that the flags
  // already there stay.
  result->flagWord |= kEncodedMark;
}

void VHEncodeFunctionNode::getArgumentFormat(std::int32_t n, FieldProcessingInfo* argument,
                                             std::int32_t* type, std::int32_t* length,
                                             std::int32_t* fixed, void** format) {
  VHFunctionNode::getArgumentFormat(n, argument, type, length, fixed, format);
  // Relies on the base call having just filled in the length. The buffer size test keeps a
  // repeated call from preparing the converter again; the encoding name in argument 2 is never
  // converted.
  if (n == 1 && converter_ != nullptr && converter_->getBufferSize() == 0) {
    converter_->prepareConversion(*length, *length > 0, 0, false);
  }
}

ProcessingDescriptor* VHEncodeFunctionNode::makeValueRecord() {
  // Nothing to convert: the function is its argument.
  if (converter_ == nullptr && argumentValues.count() > 0) return argumentValues[0];
  return VHFunctionNode::makeValueRecord();
}

int VHEncodeFunctionNode::evaluate(RecordInstance* record, ValueEvaluationState* state,
                                   const unsigned char** value, std::int32_t* bitOffset,
                                   std::int32_t* length, ValueResultFormat* format,
                                   std::int32_t* status) {
  vhfunction_count_evaluation();
  *bitOffset = 0;
  const unsigned char* bytes = nullptr;
  std::int32_t size = 0;
  const int result = readArgument(1, record, state, &bytes, &size, format, status);
  // A null or failed argument is not converted: its status goes on to the caller with length 0.
  if (*status != 0) {
    *value = bytes;
    *length = 0;
    return result;
  }
  if (converter_ == nullptr) {
    *value = bytes;
    *length = size;
    return result;
  }
  const char* converted = nullptr;
  std::int32_t convertedLength = 0;
  int code = 0;
  // Turns the 0-based value offset into a 1-based position: offset 11 gives 12. A negative offset
  // gives 0, meaning no position.
  const std::int32_t position = state->valueOffset >= 0 ? state->valueOffset + 1 : 0;
  // A failure without a code of its own becomes the general conversion error, so the status is
  // nonzero after each failure. Whatever output the converter gave is still passed on, with length
  // 0 if there is none.
  if (!converter_->convertField(record->data, record->length, position,
                                reinterpret_cast<const char*>(bytes), size, &converted,
                                &convertedLength, &code)) {
    *status = code != 0 ? code : kValueConversionFailed;
  }
  *value = reinterpret_cast<const unsigned char*>(converted);
  *length = converted != nullptr ? convertedLength : 0;
  return result;
}
