// ToDate; see VHToDateFunctionNode.h.
#include "engine/functions/VHToDateFunctionNode.h"

#include <cstring>

#include "common/Generic/Utilities/CharacterEncodingHelper.h"
#include "common/Generic/Utilities/DefaultGarbageCollectedMemoryAllocator.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/MessageFormatting/MessageRecord.h"
#include "common/MessageFormatting/ValidationSettings.h"
#include "common/ValueHandling/CompiledDateMask.h"
#include "common/ValueHandling/UnicodeFieldTests.h"
#include "engine/api/vhlocale.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/conversions/UnicodeConverterOfVarnholt.h"
#include "engine/conversions/vhdtclas.h"
#include "engine/conversions/vhdtlnc.h"
#include "engine/conversions/vhedate.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/definitions/vhckdtfm.h"
#include "engine/definitions/vhfldtyp.h"
#include "engine/execution/RunContext.h"
#include "engine/execution/ValidationSettingsOfVarnholt.h"
#include "engine/fields/RecordInstance.h"
#include "engine/functions/VHConversionFunctionNodes.h"
#include "engine/language/vhdte.h"
#include "engine/language/vhscan.h"

namespace {

// Checks that a text fits a constant date pattern and passes the text on as a value carrying that
// pattern as its format. checkArgument does the preparation: argument 1 settles length, encoding
// and converter, and argument 2 parses and compiles the pattern, tests a constant text at once or
// else builds a substitute date. Argument 1 must be checked first, because the substitute's setup
// reads variable_. evaluate then converts the text if needed and matches it, and a misfit is
// reported and replaced by the contents of scratch. Copies share the pattern and compiled mask but
// have their own converter.
constexpr int kMsgComponent = 1971;    // INVDTCON
constexpr int kMsgUnsupported = 976;   // UNSUITABLEDATE
// Bounds the position array in match, which has two integers per mask entry.
constexpr std::int32_t kMostEntries = 64;
constexpr std::int32_t kAllParts = 255;

// Writes two digits per byte and no terminator, and stops when a full pair no longer fits. The
// byte 0x4A becomes "4A"; a buffer of 512 holds the first 256 bytes, and the rest of a longer text
// is dropped.
std::int32_t hexOf(const char* text, std::int32_t length, char* out, std::int32_t capacity) {
  static const char kHex[] = "0123456789ABCDEF";
  std::int32_t n = 0;
  for (std::int32_t i = 0; i < length && n + 2 <= capacity; ++i) {
    // Without the unsigned cast a byte of 0x80 or more could be negative and index outside kHex.
    out[n++] = kHex[static_cast<unsigned char>(text[i]) >> 4];
    out[n++] = kHex[static_cast<unsigned char>(text[i]) & 0x0F];
  }
  return n;
}

}  // namespace

VHToDateFunctionNode::VHToDateFunctionNode(const VHToDateFunctionNode& source)
    : VHDateFunctionNode(source),
      resultFormat_(source.resultFormat_),
      pattern_(source.pattern_),
      compiled_(source.compiled_),
      resultLength_(source.resultLength_),
      variable_(source.variable_),
      encoding_(source.encoding_),
      constantText_(source.constantText_),
      substitute_(source.substitute_),
      substituteLength_(source.substituteLength_) {
  if (source.converter_ != nullptr) converter_ = unicode_converter_copy(source.converter_);
  // Each copy hands out the substitute from its own buffer.
  if (scratch != nullptr && substitute_ != nullptr && substituteLength_ > 0) {
    // The substitute exists only after argument 2 has been checked with a text that is not
    // constant; a copy taken earlier finds nothing to put into its scratch.
    std::memcpy(scratch, substitute_, static_cast<size_t>(substituteLength_));
  }
}

void VHToDateFunctionNode::getResultFormat(std::int32_t* type, std::int32_t* length,
                                           std::int32_t* variable, void** format) {
  *type = 15;
  *length = variable_ != 0 ? 0 : resultLength_;
  *variable = variable_;
  *format = resultFormat_;
}

bool VHToDateFunctionNode::getExpectedArgumentClass(std::int32_t, std::int32_t* cls) {
  *cls = kTypeClassCharacter;
  return true;
}

int VHToDateFunctionNode::getExpectedArgumentDescription(std::int32_t n, const char** text,
                                                         std::int32_t* length) {
  *text = n == 1 ? getTextKindName(false) : getDateKindName(true);
  *length = static_cast<std::int32_t>(std::strlen(*text));
  return 1;
}

// Gives 1 for a fit; callers turn other codes into a component name for the message. A missing
// mask or one with more than 64 entries gives 0, which counts as a misfit and keeps the fixed
// array from being overrun.
int VHToDateFunctionNode::match(const char* text, std::int32_t length) const {
  if (compiled_ == nullptr || compiled_->entryCount > kMostEntries) return 0;
  std::int32_t positions[2 * kMostEntries];
  return matchDateMask(text, length, compiled_, compiled_->entryCount - 1, positions, false);
}

bool VHToDateFunctionNode::checkArgument(std::int32_t n, ValueAttributes* argument,
                                         const TextPosition* at) {
  TokenLocation where{};
  if (n == 1) {
    resultLength_ = argument->length;
    // A length of 0 marks a text of variable length, and getResultFormat reports it the same way.
    variable_ = argument->length == 0 ? 1 : 0;
    encoding_ = static_cast<std::int32_t>(
        getFieldEncoding(static_cast<std::int32_t>(argument->dataType), argument->format));
    const auto id = static_cast<EncodingEnum>(encoding_);
    // Matching works on text in the local encoding, so Unicode and EBCDIC texts need a converter.
    // Other encodings leave converter_ unset here, and evaluate matches their bytes as they are.
    if (CharacterEncodingHelper::isUnicodeEncoding(id) ||
        CharacterEncodingHelper::isEbcdicEncoding(id)) {
      converter_ = unicode_converter_new();
      if (!converter_->setUpWithCheck(id, 0, kEncodingLocal, 0, argument->length,
                                      variable_ == 0, 0, false, messageLocation(at, &where))) {
        argument->valid = 0;
        return false;
      }
    }
    return true;
  }
  const char* text = nullptr;
  std::int32_t length = 0;
  // The pattern has to be a constant, since it is parsed and compiled once here and then used for
  // every record.
  if (!getConstantTextArgument(2, at, &text, &length)) {
    argument->valid = 0;
    return false;
  }
  auto* mask = static_cast<DateMaskRecord*>(vhgtmef(sizeof(DateMaskRecord)));
  *mask = DateMaskRecord{-1, nullptr};
  // An empty pattern, a failed parse and a mask without elements are all reported alike, as a
  // missing date pattern in argument 2.
  if (length <= 0 || vhparse_date_mask_text(mask, text, length) != 1 ||
      mask->elements == nullptr) {
    const char* kind = getDateKindName(true);
    reportExpectedKind(2, kind, static_cast<std::int32_t>(std::strlen(kind)), at);
    argument->valid = 0;
    return false;
  }
  // This catches patterns that parse correctly but that vhckdtfm rejects.
  if (vhckdtfm(mask->elements) == 0) {
    vhperr(kMsgUnsupported, 32, messageLocation(at, &where), 0);
    argument->valid = 0;
    return false;
  }
  pattern_ = mask->elements;
  // getResultFormat hands out this node, which keeps the parsed mask attached to the result.
  auto* node = static_cast<DateFormatNode*>(vhgtmef(sizeof(DateFormatNode)));
  *node = DateFormatNode{mask, {0, 0}};
  resultFormat_ = node;
  DefaultGarbageCollectedMemoryAllocator* allocator = runcontext_get_memory_allocator();
  compiled_ = compileDateMask(allocator, pattern_, vhlocale_conventions());
  // This has to be set before the first match, which for a constant text happens further down in
  // this same call.
  compiled_->setMatchToEnd(true);
  // getArgument counts from 0, while checkArgument and readArgument count from 1, so this is the
  // text argument.
  const ValueSpec* first = getArgument(0);
  const char* constant = nullptr;
  std::int32_t constantLength = 0;
  constantText_ = first != nullptr && first->valueKind == 1 &&
                  valuereference_literal_text(first, &constant, &constantLength, nullptr) != 0;
  if (constantText_) {
    // A constant is judged now; one that still names an unresolved variable by its setting.
    const std::int32_t unresolved =
        TextLiteral::getText(static_cast<const ConditionOperand*>(first->node), &constant,
                             &constantLength);
    std::int32_t severity = 32;
    bool check = true;
    if (unresolved == 1) {
      // The setting can both switch the check off and change the severity that a misfit is
      // reported with.
      check = validation_settings_get_severity(kValidationUnresolvedEnvVars, &severity);
    } else if (unresolved != 0) {
      reportInternalError("VHToDateFunctionNode", 1);
    }
    // A skipped check is given code 1, the same as a fit, so no message follows.
    const int code = check ? match(constant, constantLength) : 1;
    if (code != 1) {
      char hex[512];
      const std::int32_t hexLength =
          hexOf(constant, constantLength, hex, static_cast<std::int32_t>(sizeof hex));
      const char* component = componentName(code);
      std::int32_t argumentNumber = 1;
      vhperr(kMsgComponent, severity, messageLocation(at, &where), 5, kInsertText, component,
             static_cast<int>(std::strlen(component)), kInsertText, constant, constantLength,
             kInsertText, hex, hexLength, kInsertInteger, &argumentNumber, 4, kInsertText, name,
             static_cast<int>(std::strlen(name)));
      // Only a severity of 32 or more rejects the argument. With a lower one the message is issued
      // and the check succeeds, so evaluate meets the same misfit again at run time.
      if (severity >= 32) {
        argument->valid = 0;
        return false;
      }
    }
    // A constant text leaves before the substitute is built, which is why evaluate returns length
    // 0 for it on a misfit.
    return true;
  }
  // The substitute of a value that does not fit: the default date in the pattern's layout.
  const std::int32_t textLength = vhdtlnc_text_length(pattern_);
  // At least one byte is requested even if the pattern's text length is zero or less.
  scratchSize = textLength > 0 ? textLength : 1;
  substitute_ = static_cast<char*>(vhgtmef(scratchSize));
  DateTimeEdit edit;
  setUpDateTimeEdit(allocator, &edit, canonicalDateMask(allocator, kAllParts), pattern_,
                    false, variable_ == 0, textLength, vhlocale_conventions(),
                    vhdtops_get_century_window(), nullptr, false);
  // Goes in as the buffer's capacity and comes back as the number of bytes written, which becomes
  // substituteLength_.
  std::int32_t written = scratchSize;
  int status = 0;
  int matched = 0;
  vh_edit_date_time_value(VHCanonicalDateTime::defaultText(), VHCanonicalDateTime::kLength,
                          substitute_, &written, &edit, &status, &matched);
  substituteLength_ = written;
  return true;
}

// Returns 0 on each path; the outcome is in *status. A text that fits is handed back as it was
// read or converted, not rewritten in the pattern's layout.
int VHToDateFunctionNode::evaluate(RecordInstance* record, ValueEvaluationState* state,
                                   const unsigned char** value, std::int32_t* bitOffset,
                                   std::int32_t* length, ValueResultFormat* format,
                                   std::int32_t* status) {
  const unsigned char* text = nullptr;
  std::int32_t textLength = 0;
  readArgument(1, record, state, &text, &textLength, format, status);
  *bitOffset = 0;
  if (*status == 0 && converter_ != nullptr) {
    const char* converted = nullptr;
    std::int32_t convertedLength = 0;
    int code = 0;
    // Turns the 0-based offset in the record into a 1-based position, with 0 for a value that has
    // none: offset 4 becomes 5, and -1 becomes 0.
    const std::int32_t position = state->valueOffset >= 0 ? state->valueOffset + 1 : 0;
    if (converter_->convertField(record->data, record->length, position,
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
  // A text that could not be read or converted keeps its own status and is not matched, so no
  // second message about its date parts is issued here.
  if (*status != 0) return 0;
  const int code = match(reinterpret_cast<const char*>(text), textLength);
  if (code == 1) return 0;
  // The message shows the text in hex as well, so bytes that do not print can still be recognised.
  char hex[512];
  const std::int32_t hexLength = hexOf(reinterpret_cast<const char*>(text), textLength, hex,
                                       static_cast<std::int32_t>(sizeof hex));
  const char* component = componentName(code);
  std::int32_t argumentNumber = 1;
  // This must come before *value is redirected to scratch, because the message shows the rejected
  // text. The integer insert is passed by address, hence the local argumentNumber.
  reportWithRecord(record, kMsgComponent, 5, kInsertText, component,
                   static_cast<int>(std::strlen(component)), kInsertText, text, textLength,
                   kInsertText, hex, hexLength, kInsertInteger, &argumentNumber, 4, kInsertText,
                   name, static_cast<int>(std::strlen(name)));
  *status = kValueConversionFailed;
  *value = scratch;
  *length = constantText_ ? 0 : substituteLength_;
  return 0;
}
