// Small routines shared by the semantic actions of the source and target statements; see
// vhsaval.h.
#include "engine/language/vhsaval.h"

#include <cfloat>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/definitions/vhscinum.h"
#include "engine/language/vhkw.h"

namespace {

// The same token that vhsa_encoding_of maps to encoding 11.
constexpr int kTokenCp37Usa = 413;
constexpr int kCodePageBuffer = 32;

// 1 when TLV_EBCDIC_CODEPAGE spells the keyword CP37USA. The value is read into a buffer of
// 32 bytes; a longer value names nothing.
bool codePageIsCp37() {
  const char* value = std::getenv("TLV_EBCDIC_CODEPAGE");
  if (value == nullptr) return false;
  char buffer[kCodePageBuffer];
  // The scan stops at 32 bytes, so a value of 32 bytes or more gives 32 and is refused; 31 is the
  // longest accepted. The copy has no terminator, hence the length passed to the lookup.
  const std::size_t length = strnlen(value, kCodePageBuffer);
  if (length == 0 || length >= kCodePageBuffer) return false;
  std::memcpy(buffer, value, length);
  return vhkw_lookup(static_cast<int>(length), buffer) == kTokenCp37Usa;
}

// A 16-byte packed decimal of up to 31 digits (sign in the last nibble) as a double.
double packedAsDouble(const unsigned char* packed) {
  // Even digits sit in the high nibble and odd ones in the low. Digit 30 is the high nibble of
  // byte 15, whose low nibble is the sign: zeros ending in the bytes 12 3D give -123. Values
  // beyond 53 bits are rounded by the double.
  double value = 0;
  for (int i = 0; i < 31; ++i) {
    const int nibble = i % 2 == 0 ? packed[i / 2] >> 4 : packed[i / 2] & 15;
    value = value * 10 + nibble;
  }
  const int sign = packed[15] & 15;
  // Sign nibbles D and B mean negative; others count as positive.
  return sign == 0x0D || sign == 0x0B ? -value : value;
}

}  // namespace

TextPosition vhsa_position(const SourceLocation* location) {
  return TextPosition{location->startLine, location->startColumn};
}

// Looks like a null pointer phrase, so vhsa_has_pointer is false for it.
void vhsa_set_none(ParserValue* result) {
  result->kind = kPhrasePointer;
  result->first.pointer = nullptr;
  result->second.pointer = nullptr;
}

void vhsa_set_code(ParserValue* result, std::int32_t kind, std::int32_t code) {
  result->kind = kind;
  // Clears the whole first member before the 32-bit code is written, so that no bytes of an
  // earlier pointer remain. `second` is left as it was.
  result->first.wide = 0;
  result->first.integer = code;
}

void vhsa_set_pointer(ParserValue* result, void* pointer) {
  result->kind = kPhrasePointer;
  result->first.pointer = pointer;
  result->second.pointer = nullptr;
}

void vhsa_set_count(ParserValue* result, double count) {
  result->kind = kPhraseCount;
  // The double is stored as raw bytes in `first`, and vhsa_count reads it back the same way. The
  // kind is not checked there, so the caller must know that it is kPhraseCount.
  std::memcpy(&result->first, &count, sizeof count);
}

double vhsa_count(const ParserValue* value) {
  double count;
  std::memcpy(&count, &value->first, sizeof count);
  return count;
}

bool vhsa_has_pointer(const ParserValue* value) {
  return value->kind == kPhrasePointer && value->first.pointer != nullptr;
}

// On false, `*out` is untouched.
bool vhsa_number_as_double(const ParserValue* number, double* out) {
  switch (number->kind) {
    case kValueInteger:
      *out = number->first.integer;
      return true;
    case kValueLargeInteger:
      *out = packedAsDouble(static_cast<const unsigned char*>(number->first.pointer));
      return true;
    case kValueDecimal: {
      double value = 0;
      int used = 0;
      const int length = number->first.integer;
      if (vh_parse_scientific(number->second.text, length, &value, &used, 0) == 0) return false;
      // The whole token must be consumed; a number followed by leftover characters is refused.
      if (used != length) return false;
      *out = value;
      return true;
    }
    default:
      return false;
  }
}

// A negative or non-integer number gets message 235, one from 0 up to `least` - 1 gets
// zeroMessage. With `least` 1, only 0 draws zeroMessage.
int vhsa_checked_count(const ParserValue* number, std::int32_t least, int zeroMessage,
                       const SourceLocation* at, const int* reportErrors, ParserValue* result) {
  if (number->kind != kValueInteger || number->first.integer < 0) {
    return vhsa_fault(235, reportErrors, at, result);
  }
  if (number->first.integer < least) return vhsa_fault(zeroMessage, reportErrors, at, result);
  return vhsa_answer_code(result, kPhraseCheckedCount, number->first.integer);
}

// Fails with 472 for anything but a plain word; otherwise the token is passed on unchanged.
int vhsa_simple_name(const ParserValue* name, const SourceLocation* at, const int* reportErrors,
                     ParserValue* result) {
  if (name->kind != kValueWord) return vhsa_fault(472, reportErrors, at, result);
  *result = *name;
  return kAnswerContinue;
}

ValueSpec* vhsa_new_value(std::int32_t kind, void* node) {
  ValueSpec* value = nullptr;
  vh_new_value_spec(&value);
  value->valueKind = kind;
  value->node = node;
  return value;
}

// Value kind 0 pairs with the ValueNode built here, the same pairing that the other statements'
// field references use.
ValueSpec* vhsa_field_value(void* target, std::int32_t referenceKind, const SourceLocation* at) {
  ValueNode* node = nullptr;
  vh_new_value_node(&node);
  node->target = target;
  node->referenceKind = referenceKind;
  node->nameLocation = vhsa_position(at);
  return vhsa_new_value(0, node);
}

ConditionOperand* vhsa_new_constant(std::int32_t kind, const SourceLocation* at) {
  ConditionOperand* constant = nullptr;
  vh_new_condition_operand(&constant);
  constant->constantKind = kind;
  // Without a location the constant keeps the position it was allocated with.
  if (at != nullptr) constant->location = vhsa_position(at);
  return constant;
}

LayoutItem* vhsa_new_item(ValueSpec* value) {
  LayoutItem* item = nullptr;
  vh_new_layout_item(&item);
  item->itemValue = value;
  return item;
}

// Calling this before a source has been started is an internal error reported under the caller's
// module name, so the result needs no null test.
InputEntry* vhsa_current_source(TaskDefinition* task, const char* module) {
  if (task->currentInput == nullptr) vhinterr(module, 2);
  return task->currentInput;
}

OutputEntry* vhsa_last_target(TaskDefinition* task, const char* module) {
  if (task->outputList.tail == nullptr) vhinterr(module, 2);
  return task->outputList.tail;
}

// When reporting is off nothing is issued, but callers still return their error answer.
void vhsa_report(int number, const int* reportErrors, const SourceLocation* location) {
  if (*reportErrors != 0) vhperr(number, 32, location, 0);
}

// After the first message the flag is cleared, so later calls here and to vhsa_report stay silent
// until it is set again.
void vhsa_report_and_silence(int number, int* reportErrors, const SourceLocation* location) {
  if (*reportErrors == 0) return;
  vhperr(number, 32, location, 0);
  *reportErrors = 0;
}

std::int32_t vhsa_encoding_of(int token) {
  switch (token) {
    case 685: return 0;   // UTF-8
    case 686: return 1;   // UTF-16
    case 687: return 2;   // UTF-16BE
    case 688: return 3;   // UTF-16LE
    case 689: return 4;   // UTF-32
    case 690: return 5;   // UTF-32BE
    case 691: return 6;   // UTF-32LE
    case 515: return 7;   // LOCALE
    case 380: return 8;   // ASCII
    // The environment is read at each call: plain EBCDIC means 11 when the variable names CP37USA,
    // otherwise 10.
    case 450: return codePageIsCp37() ? 11 : 10;  // EBCDIC
    case 413: return 11;  // CP37USA
    case 412: return 12;  // CP297FRANCE
    case 414: return 13;  // CP500GLOBAL
    case 406: return 14;  // CP273GERMANY
    case 407: return 15;  // CP277DENMARK
    case 408: return 16;  // CP278SWEDEN
    case 409: return 17;  // CP280ITALY
    case 410: return 18;  // CP284SPAIN
    case 411: return 19;  // CP285UK
    case 415: return 20;  // CP871ICELAND
    default: vhinterr("vhsaval", 1);
  }
}

// Codes 3 to 6 are the ones that vhsa_unit_factor scales; the two functions must agree.
std::int32_t vhsa_unit_of(int token) {
  switch (token) {
    case 396: return kSizeUnitBytes;  // BYTES
    case 610: return kSizeUnitRecords;  // RECORDS
    case 504: return 3;           // KILOBYTES
    case 528: return 4;           // MEGABYTES
    case 486: return 5;           // GIGABYTES
    case 662: return 6;           // TERABYTES
    default: vhinterr("vhsaval", 2);
  }
}

// Each step from 3 to 6 is another factor of 1024, so 2 megabytes are 2 * 1048576 = 2097152 bytes.
// Other units, records among them, count as they stand.
double vhsa_unit_factor(std::int32_t unit) {
  switch (unit) {
    case 3: return 1024.0;
    case 4: return 1048576.0;
    case 5: return 1073741824.0;
    case 6: return 1099511627776.0;
    default: return 1.0;
  }
}

// The terminator already belongs to what follows, so it is handed back to the lexer under the
// token matching its kind before this parse stops.
int vhsa_end_statement(const ParserValue* terminator, const SourceLocation* location) {
  vhlxa_push_back(terminator, location,
                  terminator->kind == kValueStatementKeyword ? kTokenStatementKeyword : kTokenEnd);
  return kActionStop;
}

// Handles rules 1 to 5, which the statement grammars have in common. On false `*answer` is
// untouched and the caller handles the rule itself. Rule 3 reports a syntax fault once and lets
// parsing continue.
bool vhsa_frame_rule(int rule, const ParserValue* top, const SourceLocation* at,
                     int* reportErrors, ParserValue* result, int* answer) {
    switch (rule) {
    case 1:
      *answer = vhsa_end_statement(top, at);
      return true;
    case 2:
      vhsa_set_none(result);
      *answer = kAnswerContinue;
      return true;
    case 3:
      vhsa_report_and_silence(132, reportErrors, at);
      *answer = kAnswerContinue;
      return true;
    case 4:
    case 5:
      *result = *top;
      *answer = kAnswerContinue;
      return true;
    default:
      return false;
  }
}

int vhsa_block_size(const ParserValue* number, const SourceLocation* at, ParserValue* result,
                    const int* reportErrors) {
      constexpr std::int32_t kSmallestBlock = 1;
  constexpr std::int32_t kLargestBlock = 2147483647;
  // Cleared first, so both error exits leave an empty phrase.
  vhsa_set_none(result);
  if (number->kind != kValueInteger) {
    vhsa_report(235, reportErrors, at);
    return kAnswerError;
  }
  if (number->first.integer < kSmallestBlock) {  // an integer token is at most kLargestBlock
    if (*reportErrors != 0) {
      std::int32_t smallest = kSmallestBlock;
      std::int32_t largest = kLargestBlock;
      // Each insert is passed as type, address and size, which is why the bounds are copied into
      // variables.
      vhperr(344, 32, at, 2, kInsertInteger, &smallest, 4, kInsertInteger, &largest, 4);
    }
    return kAnswerError;
  }
  *result = *number;
  return kAnswerContinue;
}

// Accepts digits only, so a sign or an empty name gives false; leading zeros are allowed.
bool vhsa_descriptor_number(const ParserValue* name, std::int32_t* descriptor) {
  const int length = vhsa_length(name);
  const char* text = vhsa_text(name);
  if (length == 0) return false;
  long long value = 0;
  for (int i = 0; i < length; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
    // Tested after each digit, so the 64-bit value cannot overflow: 2147483647 is accepted and
    // 2147483648 refused.
    if (value > INT_MAX) return false;
  }
  *descriptor = static_cast<std::int32_t>(value);
  return true;
}

int vhsa_record_length(std::int32_t* maxLength, std::int32_t* minLength, TextPosition* maxAt,
                       TextPosition* minAt, const ParserValue* number, const SourceLocation* where,
                       const int* reportErrors) {
      constexpr int kLongestRecord = 65535;
  if (number->kind != kValueInteger) {
    vhsa_report(235, reportErrors, where);
    return kAnswerError;
  }
  const std::int32_t length = number->first.integer;
  if (length < 1 || length > kLongestRecord) {
    vhsa_report(270, reportErrors, where);
    return kAnswerError;
  }
  // Zero means not given yet, which works because lengths below 1 were refused above. A single
  // number therefore becomes the maximum.
  if (*maxLength == 0) {
    *maxLength = length;
    *maxAt = vhsa_position(where);
    return kAnswerContinue;
  }
  // Both lengths are already set, so this is a third number.
  if (*minLength != 0) {
    vhsa_report(277, reportErrors, where);
    return kAnswerError;
  }
  // The two numbers may come in either order. After 80, a 200 moves 80 and its position to the
  // minimum before taking over the maximum; after 200, an 80 simply becomes the minimum. Equal
  // numbers set both.
  if (length <= *maxLength) {
    *minLength = length;
    if (minAt != nullptr) *minAt = vhsa_position(where);
  } else {
    *minLength = *maxLength;
    if (minAt != nullptr) *minAt = *maxAt;
    *maxLength = length;
    *maxAt = vhsa_position(where);
  }
  return kAnswerContinue;
}

int vhsa_fixed_lengths(std::uint32_t recordFormat, std::int32_t maxLength, std::int32_t minLength,
                       const SourceLocation* at, const int* reportErrors) {
      if (recordFormat != kFormatFixed) return kAnswerContinue;
  if (maxLength == 0) {
    vhsa_report(243, reportErrors, at);
    return kAnswerError;
  }
  // A minimum is optional but must equal the maximum: 80 with 80 passes, 80 with 60 gets message
  // 244.
  if (minLength > 0 && minLength != maxLength) {
    vhsa_report(244, reportErrors, at);
    return kAnswerError;
  }
  return kAnswerContinue;
}
