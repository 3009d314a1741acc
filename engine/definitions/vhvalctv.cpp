// Constants of expressions; see vhvalchk.h.
#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/definitions/vhckmsg.h"
#include "engine/conversions/vhcvtyln.h"
#include "engine/definitions/vhdefsml.h"
#include "engine/definitions/vhvalchk.h"

namespace {

// Describes a constant operand in a ValueAttributes, taking one path for each constantKind. The
// meaning of valueWords changes with the kind, so a case has to read the words in the order its
// writer stored them. Text and number constants keep pointing at the operand's own bytes unless an
// exponent has to be written out. Kinds 3 and 6 are also what vhvalaen writes for folded
// expressions, and these cases must give back the sign, length and type that the folding found.
constexpr int kMsgNotUnicode = 2425;   // INUNIVAL
constexpr int kMsgStringTooLong = 675; // STRINGTOOLONG
constexpr int kFormDoubleQuoted = 9;
constexpr int kFormUnicode = 0;
constexpr int kFormWide = 7;

// Steps from lead byte to lead byte, each telling how many continuation bytes follow. An empty
// text passes.
bool validUtf8(const unsigned char* text, int64_t length) {
  int64_t i = 0;
  while (i < length) {
    const unsigned char c = text[i];
    int follow = 0;
    // C0 and C1 could begin only overlong forms and F5 upwards lies past U+10FFFF, so these fall
    // through to the refusal, as does a continuation byte without a lead.
    if (c < 0x80) follow = 0;
    else if (c >= 0xC2 && c <= 0xDF) follow = 1;
    else if (c >= 0xE0 && c <= 0xEF) follow = 2;
    else if (c >= 0xF0 && c <= 0xF4) follow = 3;
    else return false;
    // Keeps the next loop inside the text: with length 2 and E2 at index 0, 0 + 2 reaches the
    // length and the cut-off character is refused.
    if (follow > 0 && i + follow >= length) return false;
    for (int k = 1; k <= follow; ++k) {
      if ((text[i + k] & 0xC0) != 0x80) return false;
    }
    i += follow + 1;
  }
  return true;
}

// A number text with an exponent as a plain decimal text (permanent area); the text itself when
// it has none. Null when the value cannot be written so.
const char* plainDecimal(const char* text, int32_t length, int32_t* outLength) {
  // Without an exponent the caller gets its own pointer back, so the result may lie in the
  // operand's storage rather than in a new block.
  if (std::memchr(text, 'E', length) == nullptr && std::memchr(text, 'e', length) == nullptr) {
    *outLength = length;
    return text;
  }
  int32_t plainLength = 0;
  // The first call has no buffer and measures the plain form; the second writes it into a block of
  // that size.
  if (vh_expand_exponent_text(text, length, nullptr, &plainLength, 1) == 0) return nullptr;
  auto* plain = static_cast<char*>(vhgtmps(plainLength + 1));
  if (vh_expand_exponent_text(text, length, plain, &plainLength, 0) == 0) return nullptr;
  *outLength = plainLength;
  return plain;
}

// The whole length of a repeated text or bit string, held to what its type allows: one too long
// gives STRINGTOOLONG and the value stands, not valid, with a length of 1.
void setRepeatedLength(int32_t type, int64_t total, const TextPosition* location,
                       ValueAttributes* result) {
  // The total arrives in 64 bits and is tested before the type check is asked, so a value cut to
  // 0x7fffffff cannot pass as a fitting length. 42 is the one answer taken as acceptance.
  int32_t length = total > 0x7fffffff ? 0x7fffffff : static_cast<int32_t>(total);
  if (total <= 0x7fffffff && vh_check_type_length(type, &length) == 42) {
    result->valid = 1;
    result->length = length;
  } else {
    vhck_report(kMsgStringTooLong, 32, location);
    result->valid = 0;
    result->length = 1;
  }
}

}  // namespace

void vh_value_integer_constant(uint32_t magnitude, ValueAttributes* result) {
  int32_t digits = 1;
  // 0 counts as one digit and 2147483647 as ten.
  for (uint32_t rest = magnitude; rest >= 10; rest /= 10) ++digits;
  result->dataType = 13;
  result->length = 4;
  result->constant.constantKind = 8;
  result->constant.integer = static_cast<int32_t>(magnitude);
  result->constant.constantDigits = digits;
  result->constant.constantDecimals = 0;
}

void vhvalctv(ConditionOperand* constant, const TextPosition* location,
              FieldResolutionContext*, ValueAttributes* result) {
  result->nullIndication = 1;
  switch (constant->constantKind) {
    case 0:  // a figurative constant, expanded when compared
      result->valid = 1;
      result->dataType = 0;
      result->length = 1;
      result->isConstant = 1;
      return;
    case 1: {
      // Word 0 is the address, word 1 the length in bytes and word 2 the form.
      const auto* bytes = reinterpret_cast<const unsigned char*>(constant->valueWords[0]);
      const auto textLength = static_cast<int64_t>(constant->valueWords[1]);
      const auto form = static_cast<int32_t>(constant->valueWords[2]);
      // Counts of 0 and 1 both mean once; ab with a count of 3 gives a length of 6. Being 64 bits
      // wide, the count keeps the product below from wrapping at 32 bits.
      const int64_t repeat = constant->repeatCount > 1 ? constant->repeatCount : 1;
      result->dataType = 0;
      // A text of any other form leaves the encoding as the caller set it.
      if (form != kFormDoubleQuoted && (form == kFormUnicode || form == kFormWide)) {
        result->encoding = form == kFormUnicode ? 0 : 7;
      }
      if (form == kFormUnicode && !validUtf8(bytes, textLength)) {
        vhck_report_texts(kMsgNotUnicode, 32, location, reinterpret_cast<const char*>(bytes),
                          static_cast<int32_t>(textLength), "UTF-8", 5);
      }
      result->isConstant = 1;
      setRepeatedLength(0, repeat * textLength, location, result);
      return;
    }
    case 2: {
      // The length of a bit string is in bits, here and in the result.
      const auto bitCount = static_cast<int64_t>(constant->valueWords[1]);
      const int64_t repeat = constant->repeatCount > 1 ? constant->repeatCount : 1;
      result->dataType = 19;
      setRepeatedLength(19, repeat * bitCount, location, result);
      return;
    }
    case 3: {
      // A negative value (left by folding) is kept as a magnitude with its sign.
      const auto value = static_cast<int64_t>(static_cast<int32_t>(constant->valueWords[0]));
      // The value was widened to 64 bits first, so that negating -2147483648 does not overflow. A
      // stored -5 gives magnitude 5 and sign -1.
      const auto magnitude = static_cast<uint32_t>(value < 0 ? -value : value);
      result->valid = 1;
      vh_value_integer_constant(magnitude, result);
      result->constant.sign = value < 0 ? -1 : 1;
      result->isConstant = 1;
      return;
    }
    case 4: {
      // The digits are not converted: the result points at them, and the digit count serves as the
      // length as well.
      const auto digits = static_cast<int32_t>(constant->valueWords[1]);
      result->valid = 1;
      result->dataType = 1;
      result->length = digits;
      result->constant.constantKind = 6;
      result->constant.pointer = reinterpret_cast<const void*>(constant->valueWords[0]);
      result->constant.sign = 1;
      result->constant.constantDigits = digits;
      result->constant.constantDecimals = 0;
      result->digits = digits;
      result->decimals = 0;
      result->isConstant = 1;
      return;
    }
    case 5: {
      // The words stand the other way round from kinds 1 and 4: length first, then address.
      const auto textLength = static_cast<int32_t>(constant->valueWords[0]);
      const auto* text = reinterpret_cast<const char*>(constant->valueWords[1]);
      int32_t length = 0;
      const char* plain = plainDecimal(text, textLength, &length);
      if (plain == nullptr) {
        vhck_report(1026, 32, location);
        result->valid = 0;
        return;
      }
      // Length counts all characters and digits the numerals alone: 12.50 has length 5, 4 digits
      // and 2 decimals. The first character that is neither a numeral nor a sign is taken as the
      // separator.
      int32_t digits = 0;
      int32_t decimals = -1;
      for (int32_t i = 0; i < length; ++i) {
        if (plain[i] >= '0' && plain[i] <= '9') {
          ++digits;
          if (decimals >= 0) ++decimals;
        } else if (plain[i] != '-' && plain[i] != '+' && decimals < 0) {
          decimals = 0;  // the decimal separator
        }
      }
      result->valid = 1;
      result->dataType = 16;
      result->length = length;
      result->constant.constantKind = 16;
      result->constant.pointer = plain;
      result->constant.textLength = length;
      // A minus in the text stays there and the sign remains 1; vhvaluop looks at the first
      // character for this reason.
      result->constant.sign = 1;
      result->constant.constantDigits = digits;
      result->constant.constantDecimals = decimals < 0 ? 0 : decimals;
      result->isConstant = 1;
      return;
    }
    case 6: {
      // A folded constant (type, length, bytes): described again when a second check meets it,
      // so that a re-checked folded value stays valid.
      result->valid = 1;
      result->dataType = static_cast<uint32_t>(constant->valueWords[0]);
      result->length = static_cast<int32_t>(constant->valueWords[1]);
      result->isConstant = 1;
      if (result->dataType == 16) {
        const auto* text = reinterpret_cast<const char*>(constant->valueWords[2]);
        // Undoes what vhvalaen joined: -1.5 of length 4 gives sign -1 and the text 1.5 with
        // textLength 3, while length stays 4, the same shape the folding left.
        const bool negative = result->length > 0 && text[0] == '-';
        result->constant.constantKind = 16;
        result->constant.pointer = negative ? text + 1 : text;
        result->constant.textLength = negative ? result->length - 1 : result->length;
        result->constant.sign = negative ? -1 : 1;
      }
      return;
    }
    case 7:
      result->valid = 1;
      result->dataType = 15;
      result->length = 8;
      result->constant.constantKind = 15;
      result->isConstant = 1;
      return;
    default:
      vhinterr("vhvalctv", 1);
  }
}
