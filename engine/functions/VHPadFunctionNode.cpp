// The Pad function; see VHPadFunctionNode.h.
#include "engine/functions/VHPadFunctionNode.h"

#include <cstdlib>
#include <cstring>

#include "common/Generic/Utilities/CharacterEncodingHelper.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/LocaleInfo.h"
#include "common/ValueHandling/UnicodeFieldTests.h"
#include "engine/api/RecordMessageReport.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vhperr.h"
#include "engine/conversions/FieldEncodings.h"
#include "engine/conversions/vhdtclas.h"
#include "engine/conversions/vhfldatt.h"
#include "engine/conversions/vhopcls.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldProcessingInfo.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/fields/RecordInstance.h"
#include "engine/language/vhscan.h"

namespace {

constexpr int kMsgEmptyLiteral = 2075;   // NOEMPSTR
constexpr int kMsgNotUnicode = 2425;     // INUNIVAL
constexpr int kMsgBadLength = 3088;      // INVPADLN
constexpr int kMsgBadSide = 3089;        // INVPADSD
constexpr int kMsgValueCut = 3091;       // PADLENSM
constexpr int kMsgLiteralTooLong = 3098; // PADLNSMC
constexpr std::int32_t kLongestPad = 65535;

// Builds a location whose start and end are the same point. The result points into the caller's
// scratch, which must therefore live until the message call is done; without a known line it is
// null.
const TokenLocation* padMessageLocation(const TextPosition* at, TokenLocation* scratch) {
  if (at == nullptr || at->line == nullptr) return nullptr;
  auto* line = const_cast<TaskTextLine*>(at->line);
  *scratch = TokenLocation{line, at->column, line, at->column};
  return scratch;
}

// Encoding 7 depends on the locale at run time, so its answer comes from LocaleInfo; the other
// encodings accepted here have a fixed answer. A true result lets the counting methods treat bytes
// as characters.
bool singleByteEncoding(std::int32_t encoding) {
  if (encoding == 8 || encoding == 9 || (encoding >= 10 && encoding <= 20)) return true;
  return encoding == 7 && LocaleInfo::isSingleByte();
}

// The number of characters of a UTF-8 text, -1 when it is not well-formed UTF-8.
std::int32_t utf8Characters(const unsigned char* text, std::int32_t length) {
  std::int32_t count = 0;
  // The lead byte tells how many trailing bytes must follow, and each step moves past the whole
  // character: the bytes 41 C3 A9 count as 2. A text that ends inside a character gives -1, as
  // does a stray trailing byte in lead position.
  for (std::int32_t i = 0; i < length; ++count) {
    const unsigned char c = text[i];
    std::int32_t trail = 0;
    if (c < 0x80) trail = 0;
    else if (c >= 0xC2 && c <= 0xDF) trail = 1;
    else if (c >= 0xE0 && c <= 0xEF) trail = 2;
    else if (c >= 0xF0 && c <= 0xF4) trail = 3;
    else return -1;
    for (std::int32_t k = 1; k <= trail; ++k) {
      if (i + k >= length || (text[i + k] & 0xC0) != 0x80) return -1;
    }
    i += trail + 1;
  }
  return count;
}

// The numeric value of a numeric literal's attributes; false for another operand.
bool literalNumber(const ValueAttributes* argument, double* value) {
  if (argument->isConstant == 0) return false;
  const double sign = argument->constant.sign < 0 ? -1.0 : 1.0;
  switch (argument->constant.constantKind) {
    // The magnitude is read as unsigned and the sign applied afterwards, so a literal above
    // 2147483647 does not turn negative.
    case 8:
      *value = sign * static_cast<double>(static_cast<std::uint32_t>(argument->constant.integer));
      return true;
    case 16: {
      const auto* text = static_cast<const char*>(argument->constant.pointer);
      const std::int32_t n = argument->constant.textLength;
      // strtod needs a terminated string and the literal carries only a length, hence the copy.
      // The limit of 64 leaves room for the terminator in the 65 bytes.
      if (text == nullptr || n <= 0 || n > 64) return false;
      char copy[65];
      std::memcpy(copy, text, static_cast<size_t>(n));
      copy[n] = '\0';
      *value = sign * std::strtod(copy, nullptr);
      return true;
    }
    case 6:
      *value = 1e300;  // a literal of more digits than an integer holds
      return true;
    default:
      return false;
  }
}

}  // namespace

VHFunctionNode* VHPadFunctionNode::clone() const { return new VHPadFunctionNode(*this); }

void VHPadFunctionNode::getResultFormat(std::int32_t* type, std::int32_t* length,
                                        std::int32_t* variable, void** format) {
  // The initial type 12 is none of the three allowed, so asking for the format before
  // checkArgument has accepted argument 1 is reported as an internal error.
  if (resultType_ != 0 && resultType_ != 16 && resultType_ != 22) {
    reportInternalError("VHPadFunctionNode", 1);
  }
  *type = resultType_;
  *length = 0;
  *variable = 1;
  // A text result in an encoding other than 8 or 9 needs a descriptor to carry that encoding. It
  // is made on the first call and kept in resultFormat_, so later calls return the same one.
  if (resultType_ == 0 && resultFormat_ == nullptr && valueEncoding_ != 8 &&
      valueEncoding_ != 9) {
    FieldEncodingDescriptor* descriptor = nullptr;
    makeCharEncodingDescriptor(static_cast<EncodingEnum>(valueEncoding_), &descriptor);
    resultFormat_ = descriptor;
  }
  *format = resultType_ == 0 ? resultFormat_ : nullptr;
}

int VHPadFunctionNode::getExpectedArgumentDescription(std::int32_t n, const char** text,
                                                      std::int32_t* length) {
  *text = n == 4 ? getNumberKindName(true) : getTextKindName(true);
  *length = static_cast<std::int32_t>(std::strlen(*text));
  return 1;
}

bool VHPadFunctionNode::getExpectedArgumentClass(std::int32_t n, std::int32_t* cls) {
  // The value may be a number or a text, so no single class can be announced for it; checkArgument
  // sorts out the class itself and refuses the rest.
  if (n == 1) return false;
  *cls = n == 4 ? kTypeClassNumeric : kTypeClassCharacter;
  return true;
}

// The arguments must be checked in ascending order, because each case builds on fields set by
// earlier ones: the pad text is converted to the encoding found for argument 1, and the length is
// compared with the literal length found there. What is stored here is what evaluate later works
// with.
bool VHPadFunctionNode::checkArgument(std::int32_t n, ValueAttributes* argument,
                                      const TextPosition* at) {
  TokenLocation scratchLocation{};
  const auto type = static_cast<std::int32_t>(argument->dataType);
  switch (n) {
    case 1: {
      const int cls = vhdtclas(type);
      if (cls == kTypeClassNumeric) {
        if (argument->isConstant != 0) {
          std::int32_t exact = 1;
          valueLength_ = type == 16 ? argument->length
                                    : vhcvdtl(type, argument->format, argument->length, 0, 16,
                                              0, &exact);
        }
        // Floating-point numbers and values already of type 22 are padded in scientific form,
        // other numbers in edited form. Either way the text counts as encoding 7, and numeric_
        // makes getArgumentFormat request that converted form.
        resultType_ = vhopcls(type) == kClassFloat || type == 22 ? 22 : 16;
        valueEncoding_ = 7;
        numeric_ = 1;
      } else if (cls == kTypeClassCharacter) {
        resultType_ = 0;
        valueEncoding_ = getEffectiveFieldEncoding(type, argument->format);
        const char* text = nullptr;
        std::int32_t length = 0;
        std::int32_t form = 9;
        if (valuereference_literal_text(getArgument(0), &text, &length, &form) != 0) {
          if (form != 9) valueEncoding_ = form;
          // characterCount reads countingEncoding_, so it has to be set before the literal is
          // counted; the assignment after the branches serves the paths that do not come through
          // here.
          countingEncoding_ = singleByteEncoding(valueEncoding_) ? 8 : valueEncoding_;
          valueLength_ = characterCount(reinterpret_cast<const unsigned char*>(text), length);
          // A literal whose characters cannot be counted in its own encoding is refused at
          // analysis. Otherwise the -1 would look like "not a literal" to the length check of
          // argument 4.
          if (valueLength_ < 0) {
            argument->valid = 0;
            return false;
          }
        }
      } else {
        const char* names[] = {getNumberKindName(false), getTextKindName(false)};
        const char* text = nullptr;
        std::int32_t length = 0;
        joinKindNames(names, 2, &text, &length);
        argument->valid = 0;
        reportExpectedKind(1, text, length - 1, at);
        return false;
      }
      countingEncoding_ = singleByteEncoding(valueEncoding_) ? 8 : valueEncoding_;
      return true;
    }
    case 2: {
      if (requireTextLiteralArgument(name, n, getArgument(1), at) == 0) {
        argument->valid = 0;
        return false;
      }
      const char* text = nullptr;
      std::int32_t length = 0;
      valuereference_literal_text(getArgument(1), &text, &length, nullptr);
      // Compares without regard to the case of the letters A to Z, so "LEFT" and "Left" both
      // match. The word passed in must be lowercase, and the lengths must be equal, so "left "
      // with a blank is refused.
      auto same = [&](const char* word) {
        const auto n = static_cast<std::int32_t>(std::strlen(word));
        if (n != length) return false;
        for (std::int32_t i = 0; i < n; ++i) {
          const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] + 32) : text[i];
          if (c != word[i]) return false;
        }
        return true;
      };
      if (same("left")) {
        side_ = 1;
      } else if (same("right")) {
        side_ = 0;
      } else {
        vhperr(kMsgBadSide, 32, padMessageLocation(at, &scratchLocation), 0);
        argument->valid = 0;
        return false;
      }
      return true;
    }
    case 3: {
      if (requireTextLiteralArgument(name, n, getArgument(2), at) == 0) {
        argument->valid = 0;
        return false;
      }
      const char* text = nullptr;
      std::int32_t length = 0;
      std::int32_t form = 9;
      valuereference_literal_text(getArgument(2), &text, &length, &form);
      if (length <= 0) {
        vhperr(kMsgEmptyLiteral, 32, padMessageLocation(at, &scratchLocation), 2, kInsertText,
               name, static_cast<int>(std::strlen(name)), kInsertInteger, &n, 4);
        argument->valid = 0;
        return false;
      }
      // A U'...' text is UTF-8, an L'...' text the locale's; others take the default.
      const std::int32_t literalEncoding =
          form != 9 ? form : getEffectiveFieldEncoding(type, argument->format);
      const char* converted = nullptr;
      std::int32_t convertedLength = 0;
      // Converting the pad text once, to the value's encoding, lets evaluate join pad and value by
      // copying bytes, with no conversion for each record.
      if (convertTextLiteral(name, n, literalEncoding, text, length, valueEncoding_, &converted,
                             &convertedLength) == 0) {
        argument->valid = 0;
        return false;
      }
      const auto* bytes = reinterpret_cast<const unsigned char*>(converted);
      const std::int32_t count = characterCount(bytes, convertedLength);
      // Zero characters must be refused as well as a failed count, since evaluate divides by
      // padCharacters_.
      if (count <= 0) {
        argument->valid = 0;
        return false;
      }
      // Where each character starts, in the general area (the parser's node is never freed).
      auto* starts = static_cast<std::int32_t*>(vhgtmef((count + 1) * 4));
      // The loop runs up to and including count, so the last entry is the full byte length. For a
      // two-byte character followed by "-" the entries are 0, 2 and 3.
      for (std::int32_t i = 0; i <= count; ++i) {
        starts[i] = characterBytes(bytes, convertedLength, i);
      }
      padText_ = bytes;
      padBytes_ = convertedLength;
      padCharacters_ = count;
      padStarts_ = starts;
      return true;
    }
    case 4: {
      double value = 0;
      const bool literal = literalNumber(argument, &value);
      // The range is tested on the double before it is cast, so a huge literal cannot overflow the
      // integer. A fraction is cut off: 65535.5 passes and becomes 65535, while 0.5 and 65536 are
      // refused.
      if (!literal || !(value >= 1.0 && value < kLongestPad + 1.0)) {
        vhperr(kMsgBadLength, 32, padMessageLocation(at, &scratchLocation), 1, kInsertText,
               name, static_cast<int>(std::strlen(name)));
        argument->valid = 0;
        return false;
      }
      targetLength_ = static_cast<std::int32_t>(value);
      // Only a literal value has a known length here; for other values valueLength_ is still -1
      // and the test cannot succeed, which leaves the comparison to evaluate.
      if (valueLength_ > targetLength_) {
        vhperr(kMsgLiteralTooLong, 32, padMessageLocation(at, &scratchLocation), 2,
               kInsertInteger, &targetLength_, 4, kInsertInteger, &valueLength_, 4);
        argument->valid = 0;
        return false;
      }
      // Four bytes for each character, the same bound that getMaximumCharacterLength gives. At the
      // largest length of 65535 this is 262140 bytes.
      scratchSize = targetLength_ * 4;
      return true;
    }
    default:
      return true;
  }
}

void VHPadFunctionNode::getArgumentFormat(std::int32_t n, FieldProcessingInfo* argument,
                                          std::int32_t* type, std::int32_t* length,
                                          std::int32_t* fixed, void** format) {
  VHFunctionNode::getArgumentFormat(n, argument, type, length, fixed, format);
  // The base's answer stands for the other arguments and for a text value. A numeric value is
  // requested in the result type instead, so that readArgument in evaluate delivers text that can
  // be counted and padded.
  if (n != 1 || numeric_ == 0) return;
  const auto argumentType = static_cast<std::int32_t>(argument->dataType);
  *type = resultType_;
  *format = nullptr;
  if (resultType_ == 22) {
    *length = 0;
    *fixed = 0;
  } else {
    std::int32_t exact = 1;
    *length = vhcvdtl(argumentType, argument->encoding, static_cast<std::int32_t>(argument->length),
                      0, 16, 0, &exact);
    *fixed = 1;
  }
}

int VHPadFunctionNode::getArgumentConversionOption(std::int32_t n) {
  return n == 1 && numeric_ != 0 ? 0 : 1;
}

std::int32_t VHPadFunctionNode::getMaximumCharacterLength() { return targetLength_ * 4; }

// Counts by one of three ways: bytes for counting encoding 8, the local UTF-8 walk for 0, and the
// encoding helper for the rest. A negative answer of the helper is brought to -1, which callers
// test as "not valid".
std::int32_t VHPadFunctionNode::characterCount(const unsigned char* text,
                                               std::int32_t length) const {
  if (countingEncoding_ == 8) return length;
  if (countingEncoding_ == 0) return utf8Characters(text, length);
  const long count = CharacterEncodingHelper::countCharacters(
      reinterpret_cast<const char*>(text), length, static_cast<EncodingEnum>(countingEncoding_));
  return count < 0 ? -1 : static_cast<std::int32_t>(count);
}

// Walks character by character from the start and never returns more than length, even when count
// exceeds the characters present. With two-byte characters a count of 3 gives 6.
std::int32_t VHPadFunctionNode::characterBytes(const unsigned char* text, std::int32_t length,
                                               std::int32_t count) const {
  if (countingEncoding_ == 8) return count < length ? count : length;
  const auto* start = reinterpret_cast<const char*>(text);
  const char* at = start;
  for (std::int32_t i = 0; i < count && at < start + length; ++i) {
    const char* next = nullptr;
    CharacterEncodingHelper::getNextCharacter(static_cast<EncodingEnum>(countingEncoding_), at,
                                              &next);
    at = next;
  }
  return at - start < length ? static_cast<std::int32_t>(at - start) : length;
}

int VHPadFunctionNode::evaluate(RecordInstance* record, ValueEvaluationState* state,
                                const unsigned char** value, std::int32_t* bitOffset,
                                std::int32_t* length, ValueResultFormat* format,
                                std::int32_t* status) {
  vhfunction_count_evaluation();
  const unsigned char* text = nullptr;
  std::int32_t size = 0;
  const int result = readArgument(1, record, state, &text, &size, format, status);
  *value = scratch;
  *bitOffset = 0;
  // A null value yields blanks over the full target length and keeps its null status; another
  // nonzero status yields an empty result. Neither reaches the counting and padding below.
  if (*status != 0) {
    *length = 0;
    if (*status == kValueNull) {
      fillWithSpace(targetLength_);
      *length = targetLength_;
    }
    return result;
  }
  std::int32_t count = characterCount(text, size);
  if (count < 0) {
    char hex[512];
    static const char kDigits[] = "0123456789ABCDEF";
    std::int32_t n = 0;
    // Two hex digits are written for each byte, so the message shows at most the first 256 bytes
    // of the value.
    for (std::int32_t i = 0; i < size && n + 2 <= static_cast<std::int32_t>(sizeof hex); ++i) {
      hex[n++] = kDigits[text[i] >> 4];
      hex[n++] = kDigits[text[i] & 0x0F];
    }
    const char* encodingName =
        CharacterEncodingHelper::getEncodingName(static_cast<EncodingEnum>(valueEncoding_));
    record_message_report(record->data, record->length, vhmsgctl_show_record(), 0,
                          kMsgNotUnicode, 32, 2, kInsertText, hex, n, kInsertText, encodingName,
                          static_cast<int>(std::strlen(encodingName)));
    // After the report the value is treated as empty, so the record goes on with a result made of
    // padding only.
    size = 0;
    count = 0;
  }
  if (count > targetLength_) {
    record_message_report(record->data, record->length, vhmsgctl_show_record(), 0, kMsgValueCut,
                          32, 2, kInsertInteger, &targetLength_, 4, kInsertInteger, &count, 4);
    // Left keeps the last characters, right the first.
    const std::int32_t cut = side_ == 1 ? characterBytes(text, size, count - targetLength_)
                                        : characterBytes(text, size, targetLength_);
    if (side_ == 1) {
      std::memcpy(scratch, text + cut, static_cast<size_t>(size - cut));
      *length = size - cut;
    } else {
      std::memcpy(scratch, text, static_cast<size_t>(cut));
      *length = cut;
    }
    return result;
  }
  // The padding is whole copies of the pad text plus the start of one more. With target 7, a value
  // of 2 characters and pad text "ab", 5 are missing: 2 copies and 1 further character, "ababa".
  // padStarts_ turns that remainder into bytes.
  const std::int32_t missing = targetLength_ - count;
  const std::int32_t copies = missing / padCharacters_;
  const std::int32_t restBytes = padStarts_[missing - copies * padCharacters_];
  const std::int32_t padLength = copies * padBytes_ + restBytes;
  if (size + padLength > scratchSize) {
    // Characters of more than four bytes (a locale's multi-byte form): the buffer grows once.
    delete[] scratch;
    scratchSize = size + padLength;
    scratch = new unsigned char[static_cast<size_t>(scratchSize)];
    *value = scratch;
  }
  // On the left the padding starts the buffer and the value follows at padLength; on the right the
  // value comes first and the padding begins at its end.
  unsigned char* pad = side_ == 1 ? scratch : scratch + size;
  if (padBytes_ == 1) {
    std::memset(pad, padText_[0], static_cast<size_t>(padLength));
  } else {
    for (std::int32_t i = 0; i < copies; ++i) {
      std::memcpy(pad + i * padBytes_, padText_, static_cast<size_t>(padBytes_));
    }
    std::memcpy(pad + copies * padBytes_, padText_, static_cast<size_t>(restBytes));
  }
  std::memmove(side_ == 1 ? scratch + padLength : scratch, text, static_cast<size_t>(size));
  *length = size + padLength;
  return result;
}
