// ToChar, ToNumber and ToText; see VHConversionFunctionNodes.h.
#include "engine/functions/VHConversionFunctionNodes.h"

#include <cstring>
#include <string>

#include "common/Generic/System/LOBObject.h"
#include "common/Generic/Utilities/CharacterEncodingHelper.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/LocaleConventions.h"
#include "common/Generic/Utilities/ObjectCollector.h"
#include "engine/api/RecordMessageReport.h"
#include "engine/execution/ValidationSettingsOfVarnholt.h"
#include "common/ValueHandling/FieldEncodingDescriptor.h"
#include "common/ValueHandling/UnicodeFieldTests.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhlocale.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldProcessingInfo.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/conversions/vhcvfl.h"
#include "engine/conversions/vhcven.h"
#include "engine/conversions/vhcvstat.h"
#include "engine/conversions/vhdtclas.h"
#include "engine/conversions/vhdtypes.h"
#include "engine/conversions/vhfldatt.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/conversions/vhtextforms.h"
#include "engine/conversions/vhvalsvc2.h"
#include "engine/language/vhscan.h"
#include "engine/conversions/FieldEncodings.h"
#include "engine/fields/RecordInstance.h"
#include "engine/execution/RunContext.h"
#include "engine/conversions/UnicodeConverterOfVarnholt.h"
#include "engine/conversions/vhopcls.h"

namespace {

// Converts values to and from text for three functions: numbers and dates to edited text, text to
// a number, and numbers, dates or large objects to their shortest or display text. In each,
// checkArgument first settles the type and lengths, which getResultFormat and getArgumentFormat
// then report, so it must run before them. The argument's format asks for the value already in a
// text form, and evaluate then passes it on, tests it or shortens it. ToNumber and ToText build
// new results in scratch, while other results point at the bytes they were read from or converted
// into.
constexpr int kMsgNotANumber = 2530;     // INVNMCON
constexpr int kMsgLargeObject = 2721;    // LOBERROR
constexpr std::int32_t kTextBufferSize = 65535;
constexpr std::int32_t kConstantText = 1;
// What vhcflven writes into: its text never needs more.
constexpr std::int32_t kNumberWorkSize = 400;

// Gives a message the place of an expression as a single point, start and end being the same. The
// result is null when no line is known; otherwise it points to scratch, which must live until the
// message has been issued.
const TokenLocation* conversionMessageLocation(const TextPosition* at, TokenLocation* scratch) {
  if (at == nullptr || at->line == nullptr) return nullptr;
  auto* line = const_cast<TaskTextLine*>(at->line);
  *scratch = TokenLocation{line, at->column, line, at->column};
  return scratch;
}

// A negative number of decimals counts as none, so the length routines get a scale of 0 or more.
std::int32_t scaleOf(const ValueAttributes* argument) {
  return argument->decimals > 0 ? argument->decimals : 0;
}


bool isBlankOrTab(unsigned char c) { return c == ' ' || c == '\t'; }

// The text as hexadecimal digits, for the message of a text that is no number (cut to fit).
std::int32_t hexText(const unsigned char* text, std::int32_t length, char* out,
                     std::int32_t capacity) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::int32_t n = 0;
  // A byte is written only when both its digits fit, so the text is cut between bytes: a capacity
  // of 512 shows the first 256 bytes. No terminator is added.
  for (std::int32_t i = 0; i < length && n + 2 <= capacity; ++i) {
    // The high half comes first: byte 4A becomes the characters 4 and A.
    out[n++] = kDigits[text[i] >> 4];
    out[n++] = kDigits[text[i] & 0x0F];
  }
  return n;
}

// Converts a number text, its grouping strings dropped in work, as the C library reads it in
// the locale; true when the whole text is a double.
bool textToDouble(const unsigned char* text, std::int32_t length, char* work,
                  std::int32_t capacity, double* value) {
  const LocaleConventions* conventions = vhlocale_conventions();
  // Without locale conventions or a separator the grouping length is 0, and the text is copied
  // unchanged.
  const char* grouping = conventions != nullptr ? conventions->thousandsSeparator : nullptr;
  const std::int32_t groupingLength =
      grouping != nullptr ? conventions->thousandsSeparatorLength : 0;
  std::int32_t n = 0;
  for (std::int32_t i = 0; i < length;) {
    // Separators are dropped wherever they stand, without a test of the group sizes: with a comma,
    // "1,234" becomes "1234". The test for a length above 0 also keeps the loop moving, since an
    // empty separator would match without advancing i.
    if (groupingLength > 0 && length - i >= groupingLength &&
        std::memcmp(text + i, grouping, static_cast<size_t>(groupingLength)) == 0) {
      i += groupingLength;
      continue;
    }
    // One byte of work stays unused, so a capacity of 400 takes at most 399 characters; a longer
    // text counts as no number.
    if (n >= capacity - 1) return false;
    work[n++] = static_cast<char>(text[i++]);
  }
  std::int32_t error = 0;
  *value = vh_text_to_double(work, n, &error);
  // An empty text, or one made up of separators alone, leaves n at 0 and is no number. The caller
  // may use value only when the result is true.
  return n > 0 && error == 0;
}

}  // namespace

// The length a number needs as edited text. Floating-point types are sized from their type, length
// and scale by vhscllen; the other types go through the general conversion length, with the same
// scale for source and target so that no decimals are lost.
std::int32_t vh_edited_length_of(const ValueAttributes* argument) {
  const auto type = static_cast<std::int32_t>(argument->dataType);
  if (vhopcls(type) == kClassFloat) return vhscllen(type, argument->length, scaleOf(argument), 16);
  std::int32_t exact = 1;
  return vhcvdtl(type, argument->format, argument->length, scaleOf(argument), 16,
                 scaleOf(argument), &exact);
}

// ---- text constants ----

std::int32_t TextLiteral::getText(const ConditionOperand* operand, const char** text,
                                  std::int32_t* length) {
  // The value words have this meaning only for a text constant: the first is the address of its
  // bytes, the second their number. The bytes stay with the operand and are not copied.
  if (operand == nullptr || operand->constantKind != kConstantText) {
    reportInternalError("TextLiteral", 1);
  }
  *text = reinterpret_cast<const char*>(operand->valueWords[0]);
  *length = static_cast<std::int32_t>(operand->valueWords[1]);
  // ToNumber takes 0 as a settled text and 1 as one with an unresolved variable, and reports an
  // internal error for other values.
  return operand->unresolvedVariable;
}

// ---- ToChar ----

VHFunctionNode* VHToCharFunctionNode::clone() const { return new VHToCharFunctionNode(*this); }

void VHToCharFunctionNode::getResultFormat(std::int32_t* type, std::int32_t* length,
                                           std::int32_t* variable, void** format) {
  *type = 0;
  *length = resultLength;
  *variable = variableLength;
  *format = nullptr;
}

// Accepts numbers and dates and settles the result's length. resultLength of 0 and variableLength
// of 1 go together, and both format methods rely on that pairing.
bool VHToCharFunctionNode::checkArgument(std::int32_t, ValueAttributes* argument,
                                         const TextPosition* at) {
  const auto type = static_cast<std::int32_t>(argument->dataType);
  switch (vhdtclas(type)) {
    case kTypeClassNumeric:
      // Type 22 as conversion target has no fixed length here, so the result varies; other numbers
      // get the length of their edited text.
      resultLength = getTextConversionDataType(type) == 22 ? 0 : vh_edited_length_of(argument);
      variableLength = resultLength == 0 ? 1 : 0;
      return true;
    case kTypeClassDatetime:
      resultLength = argument->length;
      variableLength = argument->length == 0 ? 1 : 0;
      return true;
    default: {
      const char* names[] = {getNumberKindName(false), getDateKindName(false)};
      const char* text = nullptr;
      std::int32_t length = 0;
      joinKindNames(names, 2, &text, &length);
      argument->valid = 0;
      reportExpectedKind(1, text, length - 1, at);
      return false;
    }
  }
}

// Numbers are requested in their text conversion type and with the length from checkArgument,
// which is why evaluate has nothing left to convert. Dates keep the format the base class gives
// them.
void VHToCharFunctionNode::getArgumentFormat(std::int32_t n, FieldProcessingInfo* argument,
                                             std::int32_t* type, std::int32_t* length,
                                             std::int32_t* fixed, void** format) {
  const auto argumentType = static_cast<std::int32_t>(argument->dataType);
  if (vhdtclas(argumentType) != kTypeClassNumeric) {
    VHFunctionNode::getArgumentFormat(n, argument, type, length, fixed, format);
    return;
  }
  *type = getTextConversionDataType(argumentType);
  *length = resultLength;
  *fixed = resultLength != 0 ? 1 : 0;
  *format = nullptr;
}

int VHToCharFunctionNode::evaluate(RecordInstance* record, ValueEvaluationState* state,
                                   const unsigned char** value, std::int32_t* bitOffset,
                                   std::int32_t* length, ValueResultFormat* format,
                                   std::int32_t* status) {
  *bitOffset = 0;
  // The result points straight at the bytes readArgument delivers; scratch is not used.
  return readArgument(1, record, state, value, length, format, status);
}

// ---- ToNumber ----

VHToNumberFunctionNode::VHToNumberFunctionNode(const VHToNumberFunctionNode& source)
    : VHFunctionNode(source),
      resultLength(source.resultLength),
      variableLength(source.variableLength),
      workSize(source.workSize),
      argumentEncoding(source.argumentEncoding) {
  // Only the size is taken over from the source. The contents of work mean nothing between
  // evaluations, and a shared buffer would let two copies overwrite each other's text.
  if (workSize > 0) work = new unsigned char[static_cast<size_t>(workSize)];
  if (source.converter != nullptr) converter = unicode_converter_copy(source.converter);
}

VHToNumberFunctionNode::~VHToNumberFunctionNode() { delete[] work; }

VHFunctionNode* VHToNumberFunctionNode::clone() const { return new VHToNumberFunctionNode(*this); }

void VHToNumberFunctionNode::getResultFormat(std::int32_t* type, std::int32_t* length,
                                             std::int32_t* variable, void** format) {
  *type = 16;
  *length = resultLength;
  *variable = variableLength;
  *format = nullptr;
}

bool VHToNumberFunctionNode::getExpectedArgumentClass(std::int32_t, std::int32_t* cls) {
  return expectTextArgument(cls);
}

int VHToNumberFunctionNode::getExpectedArgumentDescription(std::int32_t, const char** text,
                                                           std::int32_t* length) {
  return describeTextArgument(text, length);
}

// Settles the result's length, sets up the conversion of encoded text to ASCII and tests a text
// constant at once. A conversion that cannot be set up makes the argument invalid but does not end
// the method, so the constant may still be reported as well.
bool VHToNumberFunctionNode::checkArgument(std::int32_t n, ValueAttributes* argument,
                                           const TextPosition* at) {
  const auto type = static_cast<std::int32_t>(argument->dataType);
  // The number is delivered as text and takes the length of its argument; length 0 stands for a
  // varying one.
  resultLength = argument->length;
  variableLength = argument->length == 0 ? 1 : 0;
  argumentEncoding = static_cast<std::int32_t>(getFieldEncoding(type, argument->format));
  if (argumentEncoding == kEncodingAscii) reportInternalError("VHToNumberFunctionNode", 1);
  bool valid = true;
  if (argumentEncoding != kEncodingDefaultAscii) {
    TokenLocation scratchLocation{};
    converter = unicode_converter_new();
    valid = converter->setUpWithCheck(static_cast<EncodingEnum>(argumentEncoding), 0,
                                      kEncodingAscii, 0, argument->length, variableLength == 0,
                                      0, false, conversionMessageLocation(at, &scratchLocation));
    if (!valid) argument->valid = 0;
    // The length is rescaled to the converted text, as a ratio of one half would turn 20 bytes
    // into 10. It comes after the converter's set-up, which needs the length in the original
    // encoding.
    resultLength = static_cast<std::int32_t>(
        argument->length * CharacterEncodingHelper::getSizeRatio(
                               static_cast<EncodingEnum>(argumentEncoding), kEncodingAscii));
  }
  // A text constant is tested now: only the plain-number form passes the analysis.
  const ValueSpec* operand = getArgument(n - 1);
  // The value kind and the node are tested before the casts, because only then is the node read as
  // a constant operand.
  if (operand != nullptr && operand->valueKind == 1 && operand->node != nullptr &&
      static_cast<const ConditionOperand*>(operand->node)->constantKind == kConstantText) {
    const char* text = nullptr;
    std::int32_t length = 0;
    const std::int32_t unresolved =
        TextLiteral::getText(static_cast<const ConditionOperand*>(operand->node), &text, &length);
    // A constant that is no number is an error of severity 32. With an unresolved variable the
    // text is not final, so the validation settings decide whether it is tested and how severe the
    // message is.
    std::int32_t severity = 32;
    bool check = true;
    if (unresolved == 1) {
      check = validation_settings_get_severity(kValidationUnresolvedEnvVars, &severity);
    } else if (unresolved != 0) {
      reportInternalError("VHToNumberFunctionNode", 2);
    }
    // This test is stricter than evaluate, which also takes a text that reads as a double. Such a
    // text is accepted from a field but reported here when it is a constant.
    if (check && !vh_is_plain_number_text(text, length, vhlocale_conventions())) {
      TokenLocation scratchLocation{};
      vhperr(kMsgNotANumber, severity, conversionMessageLocation(at, &scratchLocation), 3,
             kInsertText, text, length, kInsertInteger, &n, 4, kInsertText, name,
             static_cast<int>(std::strlen(name)));
      // Below severity 32 the message is issued and the constant still passes.
      if (severity >= 32) {
        argument->valid = 0;
        return false;
      }
    }
  }
  return valid;
}

void VHToNumberFunctionNode::analyseArguments(const TextPosition* at,
                                              FieldResolutionContext* context,
                                              ReferenceSet* references, ValueAttributes* result,
                                              std::int32_t* flag) {
  VHFunctionNode::analyseArguments(at, context, references, result, flag);
  if (result->valid == 0) return;
  // The buffers are sized now and made by each run-time copy.
  const std::int32_t textLength = vhenlen(11, 8);
  const std::int32_t workLength = textLength > kNumberWorkSize ? textLength : kNumberWorkSize;
  // A varying result is copied whole from the written text, so scratch is as large as work. A
  // fixed result needs just its own length, with a minimum of 1: for resultLength 12, scratch has
  // 12 bytes and work still has 400 or more.
  if (variableLength != 0) {
    scratchSize = workLength;
    workSize = workLength;
  } else {
    scratchSize = resultLength > 0 ? resultLength : 1;
    workSize = workLength;
  }
}

// Tries the cheapest way first: a plain number text is returned as it stands, after conversion to
// ASCII where needed. Another text is read as a double and written again as edited text. If that
// fails too, the value is marked as failed and the message shows the text in hexadecimal.
int VHToNumberFunctionNode::evaluate(RecordInstance* record, ValueEvaluationState* state,
                                     const unsigned char** value, std::int32_t* bitOffset,
                                     std::int32_t* length, ValueResultFormat* format,
                                     std::int32_t* status) {
  *bitOffset = 0;
  const unsigned char* text = nullptr;
  std::int32_t textLength = 0;
  const int result = readArgument(1, record, state, &text, &textLength, format, status);
  if (*status == 0 && converter != nullptr) {
    const char* converted = nullptr;
    std::int32_t convertedLength = 0;
    int code = 0;
    // One-based position of the value in the record, or 0 when it has no offset there.
    const std::int32_t position = state->valueOffset >= 0 ? state->valueOffset + 1 : 0;
    if (converter->convertField(record->data, record->length, position,
                                reinterpret_cast<const char*>(text), textLength, &converted,
                                &convertedLength, &code)) {
      text = reinterpret_cast<const unsigned char*>(converted);
      textLength = convertedLength;
    } else {
      *status = code;
    }
  }
  *value = text;
  *length = textLength;
  // value and length already describe this text, so a plain number needs neither work nor scratch.
  if (vh_is_plain_number_text(reinterpret_cast<const char*>(text), textLength,
                              vhlocale_conventions())) {
    return result;
  }
  double number = 0;
  // The same buffer serves twice: textToDouble collects the cleaned characters in it, and vhcflven
  // may overwrite them because the number is by then held in the double.
  char* numberWork = reinterpret_cast<char*>(work);
  if (textToDouble(text, textLength, numberWork, workSize, &number)) {
    int32_t fractionDigits = 322;
    char* written = nullptr;
    int32_t writtenLength = 0;
    ConversionStatus conversion{0, -1, -1};
    if (vhcflven(&number, 8, numberWork, &fractionDigits, &written, &writtenLength,
                 &conversion) == kConversionSuccess) {
      // A varying result keeps the length that was written. A fixed one must fill exactly
      // resultLength bytes, so the text is fitted to that length with the fraction digits vhcflven
      // worked with.
      if (variableLength != 0) {
        std::memcpy(scratch, written, static_cast<size_t>(writtenLength));
        *length = writtenLength;
      } else {
        vh_fit_edited_numeric(written, writtenLength, fractionDigits,
                              reinterpret_cast<char*>(scratch), resultLength);
        *length = resultLength;
      }
      *value = scratch;
      return result;
    }
  }
  // Neither a plain number nor a double: the record's value is invalid, and the message shows
  // the record.
  *status = kValueConversionFailed;
  // Room for the digits of 256 bytes; hexText cuts longer texts.
  char hex[512];
  const std::int32_t hexLength =
      hexText(text, textLength, hex, static_cast<std::int32_t>(sizeof hex));
  // The argument's number is inserted through its address, so it needs a variable that lives
  // through the call.
  std::int32_t argument = 1;
  record_message_report(record->data, record->length, vhmsgctl_show_record(), 0, kMsgNotANumber,
                        32, 3, kInsertText, hex, hexLength, kInsertInteger, &argument, 4,
                        kInsertText, name, static_cast<int>(std::strlen(name)));
  return result;
}

// ---- ToText ----

VHToTextFunctionNode::VHToTextFunctionNode() { scratchSize = kTextBufferSize; }

VHToTextFunctionNode::VHToTextFunctionNode(const VHToTextFunctionNode& source)
    : VHFunctionNode(source),
      argumentType(source.argumentType),
      numericLength(source.numericLength),
      scientificRoutine(source.scientificRoutine),
      resultFormat(source.resultFormat) {
  if (source.largeObject != nullptr) {
    largeObject = source.largeObject->clone();
    largeObjectFormat = new FieldEncodingDescriptor{};
    // The descriptor carries the address of the large object in its leading bytes. It is written
    // anew with this copy's clone; taking over the source's descriptor would lead back to the
    // source's object.
    std::memcpy(largeObjectFormat, &largeObject, sizeof largeObject);
  }
}

VHToTextFunctionNode::~VHToTextFunctionNode() {
  delete largeObject;
  delete largeObjectFormat;
}

VHFunctionNode* VHToTextFunctionNode::clone() const { return new VHToTextFunctionNode(*this); }

// The result always varies in length. The format handed out for types 21, 15 and Unicode is the
// one checkArgument made, so the type test here must stay the same as the one there.
void VHToTextFunctionNode::getResultFormat(std::int32_t* type, std::int32_t* length,
                                           std::int32_t* variable, void** format) {
  *type = 0;
  *length = 0;
  *variable = 1;
  *format = argumentType == 21 || argumentType == 15 || isUnicodeDataType(argumentType)
                ? resultFormat
                : nullptr;
}

bool VHToTextFunctionNode::checkArgument(std::int32_t n, ValueAttributes* argument,
                                         const TextPosition* at) {
  if (n != 1) reportInternalError("VHToTextFunctionNode", 1);
  argumentType = static_cast<std::int32_t>(argument->dataType);
  switch (vhdtclas(argumentType)) {
    case kTypeClassNumeric: {
      const std::int32_t target = getTextConversionDataType(argumentType);
      std::int32_t exact = 1;
      // The length is worked out for the same scale on both sides, so decimals are kept.
      numericLength = vhcvdtl(argumentType, argument->format, argument->length, scaleOf(argument),
                              target, scaleOf(argument), &exact);
      // Type 22 overrides the computed length with 0, which getArgumentFormat reports as not
      // fixed, and makes evaluate choose the scientific routine over the edited one.
      if (target == 22) numericLength = 0;
      scientificRoutine = target == 22 ? 1 : 0;
      break;
    }
    case kTypeClassLargeObject: {
      // The descriptor holds an address, not an encoding, for this type class; a large object
      // without one cannot be read and is an internal error.
      auto* object = argument->format != nullptr
                         ? static_cast<LOBObject*>(fieldEncodingPointer(
                               static_cast<const FieldEncodingDescriptor*>(argument->format)))
                         : nullptr;
      if (object == nullptr) reportInternalError("VHToTextFunctionNode", 2);
      // The analysed node owns its copy, as every run-time copy owns its own.
      delete largeObject;
      // An earlier analysis may have left a clone and its descriptor; both are replaced together
      // so that the descriptor never refers to a deleted object.
      delete largeObjectFormat;
      largeObject = object->clone();
      // The encoding is changed on the clone, so the field's own object keeps its setting. It
      // matches the locale encoding that the result format announces.
      largeObject->setEncoding(kEncodingLocal);
      largeObjectFormat = new FieldEncodingDescriptor{};
      std::memcpy(largeObjectFormat, &largeObject, sizeof largeObject);
      break;
    }
    case kTypeClassDatetime:
      break;
    default: {
      const char* names[] = {getNumberKindName(false), getDateKindName(false),
                             getLargeObjectKindName(true)};
      const char* text = nullptr;
      std::int32_t length = 0;
      joinKindNames(names, 3, &text, &length);
      argument->valid = 0;
      reportExpectedKind(1, text, length - 1, at);
      return false;
    }
  }
  if (argumentType == 21 || argumentType == 15 || isUnicodeDataType(argumentType)) {
    makeCharEncodingDescriptor(kEncodingLocal, &resultFormat);
  }
  return true;
}

void VHToTextFunctionNode::getArgumentFormat(std::int32_t n, FieldProcessingInfo* argument,
                                             std::int32_t* type, std::int32_t* length,
                                             std::int32_t* fixed, void** format) {
  if (n != 1) reportInternalError("VHToTextFunctionNode", 3);
  // The type is taken again from the processing information, and evaluate branches on this value.
  argumentType = static_cast<std::int32_t>(argument->dataType);
  // Numbers are requested as text of numericLength, or of varying length when that is 0. A large
  // object gets the node's own descriptor, so that it is read through the clone with the locale
  // encoding; other types keep the base format.
  if (vhdtclas(argumentType) == kTypeClassNumeric) {
    *type = getTextConversionDataType(argumentType);
    *length = numericLength;
    *fixed = numericLength != 0 ? 1 : 0;
    *format = nullptr;
  } else if (argumentType == 21 && largeObject != nullptr) {
    *type = 21;
    *length = 0;
    *fixed = 0;
    *format = largeObjectFormat;
  } else {
    VHFunctionNode::getArgumentFormat(n, argument, type, length, fixed, format);
  }
}

int VHToTextFunctionNode::evaluate(RecordInstance* record, ValueEvaluationState* state,
                                   const unsigned char** value, std::int32_t* bitOffset,
                                   std::int32_t* length, ValueResultFormat* format,
                                   std::int32_t* status) {
  *bitOffset = 0;
  const unsigned char* text = nullptr;
  std::int32_t textLength = 0;
  const int result = readArgument(1, record, state, &text, &textLength, format, status);
  // A null value gives a null pointer with length 0, and the status stays null for the caller.
  // Other failures hand back the bytes as they were read, since the steps below expect a good
  // value.
  if (*status == kValueNull) {
    *value = nullptr;
    *length = 0;
    return result;
  }
  if (*status != 0) {
    *value = text;
    *length = textLength;
    return result;
  }
  if (argumentType == 15) {
    const char* trimmed = nullptr;
    // Sets the length directly and returns a pointer to the display text, so scratch stays unused
    // for this type.
    vh_datetime_display_text(reinterpret_cast<const char*>(text), textLength, &trimmed, length);
    *value = reinterpret_cast<const unsigned char*>(trimmed);
    return result;
  }
  if (argumentType == 21) {
    std::uint32_t count = 0;
    // The argument's bytes are a reference to the object, not its contents. It must be set before
    // open, which uses it to find the object.
    largeObject->setReference(reinterpret_cast<const char*>(text),
                              static_cast<std::uint32_t>(textLength));
    // close is called only after a successful open, whether or not the read worked. At most
    // scratchSize bytes are read, so a longer object is cut to its first 65535 bytes.
    bool failed = !largeObject->open(1);
    if (!failed) {
      failed = !largeObject->read(scratch, static_cast<std::uint32_t>(scratchSize), count);
      largeObject->close();
    }
    // An open that fails leaves count at 0 and the result is an empty text. The status is not
    // changed; the error goes out as a message of severity 2.
    if (failed) {
      std::string error;
      int code = 0;
      largeObject->getLastError(error, code);
      vhperr(kMsgLargeObject, 2, nullptr, 1, kInsertText, error.data(),
             static_cast<int>(error.size()));
    }
    *value = scratch;
    *length = static_cast<std::int32_t>(count);
    return result;
  }
  // A number delivered as edited numeric or scientific notation, reduced to its shortest text.
  const char* shortest = nullptr;
  std::int32_t shortestLength = 0;
  if (textLength > 0) {
    auto* work = reinterpret_cast<char*>(scratch);
    // The flag set in checkArgument tells which notation the number was delivered in. Both
    // routines use scratch as their work area and return the place and length of the shortened
    // text.
    if (scientificRoutine != 0) {
      vh_scientific_shortest_text(reinterpret_cast<const char*>(text), textLength, work,
                                  &shortest, &shortestLength);
    } else {
      vh_edited_numeric_shortest_text(reinterpret_cast<const char*>(text), textLength, work,
                                      &shortest, &shortestLength);
    }
    // Trailing blanks and tabs are cut by shortening the length alone: "12" followed by two blanks
    // goes from length 4 to 2.
    while (shortestLength > 0 && isBlankOrTab(static_cast<unsigned char>(shortest[shortestLength - 1]))) {
      --shortestLength;
    }
  }
  // An empty argument, or a text with nothing left after the cut, is shown as "0", so a number
  // never gives an empty text. Writing into scratch is harmless here because no character of the
  // earlier text is kept.
  if (shortestLength == 0) {
    scratch[0] = '0';
    shortest = reinterpret_cast<const char*>(scratch);
    shortestLength = 1;
  }
  *value = reinterpret_cast<const unsigned char*>(shortest);
  *length = shortestLength;
  return result;
}
