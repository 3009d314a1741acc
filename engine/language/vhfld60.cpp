// The semantic code of the field sub-grammar; see vhfld60.h.
//
// Every phrase that yields a record yields it from the invocation's permanent area; a phrase in
// error yields no value (kind 9, null), so the phrases above it make nothing. The position part
// travels upwards and each rule adds what it knows: the type rules make it, the start position
// and the collating sequence are put in by the rules above them.
#include "engine/language/vhfld60.h"

#include <cctype>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/language/vhsymref.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/conversions/vhdtlnc.h"
#include "engine/definitions/vhfldtyp.h"
#include "engine/definitions/vhfsqs.h"
#include "engine/language/vhdte.h"
#include "engine/language/vhscan.h"
#include "engine/conversions/vhdatefmt.h"

namespace {

constexpr int kContinue = 2;

// Data-type keys of the sub-grammar's keywords.
constexpr int kKeyCharacter = 2;
constexpr int kKeyEditedNumeric = 5;
constexpr int kKeyLargeObject = 10;
constexpr int kKeyInteger = 13;
constexpr int kKeyBigEndianInteger = 14;
constexpr int kKeyUnsignedInteger = 18;
constexpr int kKeyBigEndianUnsignedInteger = 19;
constexpr int kKeyUnsignedDecimal = 17;

constexpr int kTypeCharacter = 0;
constexpr int kTypeEditedNumeric = 16;
constexpr int kTypeLargeObject = 21;
constexpr std::int32_t kLongestField = 65535;

// The keys of numeric_type's keyword rules, from "AN" to "SN" in the grammar's order.
constexpr int kNumericKeys[] = {17, 8, 16, 7, 15, 11, 20, 9, 6, 4, 12};

// Symbol k (1-based) of a rule with n symbols, counted from the rule's last symbol.
ParserValue& sym(ParserValue* top, int n, int k) { return top[k - n]; }
SourceLocation* at(SourceLocation* top, int n, int k) { return top + (k - n); }

void setNone(ParserValue* result) {
  result->kind = kValueNone;
  result->first.pointer = nullptr;
}

void setNumber(ParserValue* result, std::int32_t number, const SourceLocation* location) {
  result->kind = kFieldValueNumber;
  result->first.integer = number;
  result->third = location->startLine;
  result->fourth = location->startColumn;
}

void setPart(ParserValue* result, PositionPart* part) {
  if (part == nullptr) return setNone(result);
  result->kind = kFieldValuePart;
  result->first.pointer = part;
}

void setInteger(ParserValue* result, std::int32_t kind, std::int32_t value) {
  result->kind = kind;
  result->first.integer = value;
}

bool isNumber(const ParserValue& value) { return value.kind == kFieldValueNumber; }
bool isPresent(const ParserValue& value) { return value.kind == kFieldValuePresent; }

PositionPart* partOf(const ParserValue& value) {
  return value.kind == kFieldValuePart ? static_cast<PositionPart*>(value.first.pointer) : nullptr;
}

TextPosition positionOfNumber(const ParserValue& value) {
  return TextPosition{static_cast<const TaskTextLine*>(value.third), value.fourth};
}

// A number token checked against the smallest value allowed: a 32-bit integer of at least
// `least` becomes a number; `zeroMessage` for 0 (when 0 is refused), 235 for any other token.
int checkedNumber(const ParserValue& token, const SourceLocation* location, int least,
                  int zeroMessage, int* reportErrors, ParserValue* result) {
  if (token.kind == kValueInteger && token.first.integer >= least) {
    setNumber(result, token.first.integer, location);
    return kContinue;
  }
  setNone(result);
  const bool zero = token.kind == kValueInteger && token.first.integer == 0;
  return vhfld_report(zero && zeroMessage != 0 ? zeroMessage : 235, reportErrors, location);
}

// A number of a bit extent: below 1 or not an integer gives 235 and is taken as 1.
int bitNumber(const ParserValue& token, const SourceLocation* location, int* reportErrors,
              ParserValue* result) {
  if (token.kind == kValueInteger && token.first.integer >= 1) {
    setNumber(result, token.first.integer, location);
    return kContinue;
  }
  setNumber(result, 1, location);
  return vhfld_report(235, reportErrors, location);
}

// A new positional part of a data-type key with its length checked against the type.
int typedPart(int key, std::int32_t length, const SourceLocation* phrase, int* reportErrors,
              ParserValue* result) {
  return vhfld_typed_part(key, length, true, kFieldValuePart, phrase, reportErrors, result);
}

// A positional part of a key and a written length; a length in error leaves no value.
int typedPartWithLength(int key, const ParserValue& length, const SourceLocation* phrase,
                        int* reportErrors, ParserValue* result) {
  if (!isNumber(length)) {
    setNone(result);
    return kContinue;
  }
  return typedPart(key, length.first.integer, phrase, reportErrors, result);
}

// A datetime part from a parsed mask; without a written length its length is the text length of
// the mask. A written length is held to the longest field (113 above it), as it sizes the field
// like any other length. A mask the engine does not support gives 976 and the part stays.
int datetimePart(const ParserValue& mask, const ParserValue* length, const SourceLocation* where,
                 int* reportErrors, ParserValue* result) {
  setNone(result);
  if (mask.kind != kFieldValueMask) return kContinue;
  if (length != nullptr && !isNumber(*length)) return kContinue;
  if (length != nullptr && length->first.integer > kLongestField) {
    return vhfld_report(113, reportErrors, where);
  }
  auto* record = static_cast<DateMaskRecord*>(mask.first.pointer);
  PositionPart* part = nullptr;
  vh_new_positional_position(&part);
  std::int32_t type = 0;
  void* node = nullptr;
  vh_new_date_format_value(&type, &node, record, *reportErrors, where);
  part->positional.dataType = type;
  part->positional.formatSettings = node;
  part->positional.length =
      length != nullptr ? length->first.integer : vhdtlnc_text_length(record->elements);
  setPart(result, part);
  return kContinue;
}

// Puts a written collating sequence (or none) into the collation words of a part.
void putSequence(PositionPart* part, const ParserValue& sequence, const SourceLocation* where) {
  if (part == nullptr) return;
  std::int32_t number = 0;
  NameReference* name = nullptr;
  std::int32_t kind = 0;
  int written;
  if (sequence.kind == kFieldValueSequence) {
    written = vhfsqspr(&number, &name, &kind, kSequenceWrittenNumber, sequence.first.integer, 0,
                       nullptr);
  } else if (sequence.kind == kFieldValueSequenceName) {
    auto* reference = static_cast<NameReference*>(sequence.first.pointer);
    written = vhfsqspr(&number, &name, &kind, kSequenceWrittenWord, 0,
                       static_cast<std::int32_t>(reference->length), reference->text);
  } else {
    return;
  }
  if (written == 0) return;
  void* sequenceRecord = name;
  // The standard names ("Locale", "Folded_ASCII", ...) resolve at once; others name a
  // /COLLATINGSEQUENCE of the task and are resolved by the field check.
  if (name != nullptr) vhfsqssg(&number, &sequenceRecord, &kind, name);
  const TextPosition position = vhfld_position(where);
  if (part->subKind == 2) {
    part->delimited.collationNumber = number;
    part->delimited.collatingSequence = sequenceRecord;
    part->delimited.collationKind = kind;
    part->delimited.collationLocation = position;
  } else {
    part->positional.collationNumber = number;
    part->positional.collatingSequence = sequenceRecord;
    part->positional.collationKind = kind;
    part->positional.collationLocation = position;
  }
}

// The pieces of a bit word: digits n (or none), "B", digits k (or none).
struct BitWord {
  bool valid = false;
  bool hasByte = false;
  std::int64_t byte = 0;
  bool hasBit = false;
  std::int64_t bit = 0;
};

BitWord splitBitWord(const ParserValue& word) {
  BitWord out;
  if (word.kind != kValueWord) return out;
  const char* text = word.second.text;
  const int length = word.first.integer;
  int i = 0;
  auto digits = [&](std::int64_t* value) {
    const int begin = i;
    while (i < length && std::isdigit(static_cast<unsigned char>(text[i]))) {
      if (*value < 100000000) *value = *value * 10 + (text[i] - '0');
      ++i;
    }
    return i > begin;
  };
  out.hasByte = digits(&out.byte);
  if (i >= length || (text[i] != 'B' && text[i] != 'b')) return out;
  ++i;
  out.hasBit = digits(&out.bit);
  out.valid = i == length;
  return out;
}

// Completes a bit part from the bit word and the numbers of its extent (Part of the statement's
// bit forms): the word's bit location k, else the first number; the bit count from what is left.
int completeBitField(PositionPart* part, const BitWord& word, const SourceLocation* wordAt,
                     std::int32_t bytePosition, int* reportErrors) {
  int answer = kContinue;
  auto fault = [&](int number, const SourceLocation* where) {
    if (*reportErrors != 0) vhperr(number, 32, where, 0);
    *reportErrors = 0;
    answer = kActionError;
  };
  auto& bit = part->bit;
  const std::int32_t first = bit.bitLocation;  // 0 when not given
  const TextPosition firstAt = bit.bitLocationLocation;
  const std::int32_t second = bit.bitCount;
  const TextPosition secondAt = bit.bitCountLocation;
  bit.bytePosition = bytePosition;
  bit.bitLocation = 0;
  bit.bitCount = 0;
  std::int64_t location = 0;
  SourceLocation locationAt = *wordAt;
  bool hasLocation = false;
  if (word.hasBit) {
    location = word.bit;
    hasLocation = true;
    bit.bitLocationLocation = vhfld_position(wordAt);
    if (first != 0) {
      bit.bitCount = first;
      bit.bitCountLocation = firstAt;
    }
    if (second != 0) {
      SourceLocation secondLocation{const_cast<TaskTextLine*>(secondAt.line), secondAt.column,
                                    const_cast<TaskTextLine*>(secondAt.line), secondAt.column};
      fault(246, &secondLocation);
    }
  } else if (first != 0) {
    location = first;
    hasLocation = true;
    bit.bitLocationLocation = firstAt;
    locationAt = SourceLocation{const_cast<TaskTextLine*>(firstAt.line), firstAt.column,
                                const_cast<TaskTextLine*>(firstAt.line), firstAt.column};
    if (second != 0) {
      bit.bitCount = second;
      bit.bitCountLocation = secondAt;
    }
  }
  if (!hasLocation) {
    fault(654, wordAt);
  } else if (location < 1 || location > 8) {
    fault(652, &locationAt);
  } else {
    bit.bitLocation = static_cast<std::int32_t>(location);
  }
  if (bit.bitCount == 0) {
    bit.bitCount = 1;
  } else if (bit.bitCount > 65535) {
    SourceLocation countAt{const_cast<TaskTextLine*>(bit.bitCountLocation.line),
                           bit.bitCountLocation.column,
                           const_cast<TaskTextLine*>(bit.bitCountLocation.line),
                           bit.bitCountLocation.column};
    fault(113, &countAt);
    bit.bitCount = 1;
  }
  return answer;
}

PositionPart* newBitPart() {
  auto* part = static_cast<PositionPart*>(vhgtmps(static_cast<std::int64_t>(sizeof(PositionPart))));
  part->subKind = 0;
  part->level = 1;
  return part;
}

// The first (and second) number of a bit extent into a new bit part; 0 words mean "not given".
PositionPart* bitExtentPart(const ParserValue* first, const ParserValue* second) {
  PositionPart* part = newBitPart();
  if (first != nullptr && isNumber(*first)) {
    part->bit.bitLocation = first->first.integer;
    part->bit.bitLocationLocation = positionOfNumber(*first);
  }
  if (second != nullptr && isNumber(*second)) {
    part->bit.bitCount = second->first.integer;
    part->bit.bitCountLocation = positionOfNumber(*second);
  }
  return part;
}

// The order check of a delimited part whose end is written: 502 at the start field number.
int checkDelimitedOrder(const PositionPart* part, const SourceLocation* startAt, int* reportErrors) {
  const auto& d = part->delimited;
  if (d.endField == 0) return kContinue;
  bool fault = d.endField < d.startField;
  if (d.endField == d.startField && d.startOffset >= 1 && d.endOffset >= 1 &&
      d.endOffset < d.startOffset && !(d.startNoBlank == 2 && d.endNoBlank == 1)) {
    fault = true;
  }
  if (!fault) return kContinue;
  return vhfld_report(502, reportErrors, startAt);
}

}  // namespace

int vhfld_typed_part(int key, std::int32_t length, bool check, std::int32_t partKind,
                     const SourceLocation* phrase, int* reportErrors, ParserValue* result) {
  std::int32_t type = 0;
  void* settings = nullptr;
  vh_field_type_code(key, &type, &settings);
  if (check && vh_check_type_length_msg(type, *reportErrors, phrase, &length) == 0) {
    result->kind = kValueNone;
    result->first.pointer = nullptr;
    *reportErrors = 0;
    return kActionError;
  }
  PositionPart* part = nullptr;
  vh_new_positional_position(&part);
  part->positional.dataType = type;
  part->positional.formatSettings = settings;
  part->positional.length = length;
  result->kind = partKind;
  result->first.pointer = part;
  return kContinue;
}

int vhfld_date_mask_open(void* reader, std::int32_t maskKind, ParserValue* result) {
  // The mask is read from the task text right after "("; the ")" is left to the grammar.
  auto* record =
      static_cast<DateMaskRecord*>(vhgtmps(static_cast<std::int64_t>(sizeof(DateMaskRecord))));
  vhparse_date_mask(record, static_cast<TaskTextReader*>(reader));
  if (record->elements == nullptr) {
    void* holder = record;
    vhfrmps(&holder);
    result->kind = kValueNone;
    result->first.pointer = nullptr;
    return kContinue;
  }
  result->kind = maskKind;
  result->first.pointer = record;
  return kContinue;
}

int vhfld_report(int number, int* reportErrors, const SourceLocation* location) {
  if (*reportErrors != 0) vhperr(number, 32, location, 0);
  *reportErrors = 0;
  return kActionError;
}

TextPosition vhfld_position(const SourceLocation* location) {
  return TextPosition{location->startLine, location->startColumn};
}

void vhfld_hand_back_terminator(const ParserValue* value, const SourceLocation* location) {
  vhlxa_push_back(value, location, value->kind == kValueStatementKeyword ? 259 : 258);
}

int vhfld60(int rule, ParserValue* v, SourceLocation* l, int* reportErrors, ParserValue* result,
            void* reader, const char* traceId) {
  switch (rule) {
    case 11: {  // field_spec: start_position positional_type_spec
      PositionPart* part = partOf(sym(v, 2, 2));
      if (part != nullptr) {
        const ParserValue& start = sym(v, 2, 1);
        part->positional.startPosition = isNumber(start) ? start.first.integer : 1;
      }
      setPart(result, part);
      return kContinue;
    }
    case 12: {  // field_spec: start_position collating_sequence_option
      const ParserValue& start = sym(v, 2, 1);
      if (!isNumber(start)) {
        setNone(result);
        return kContinue;
      }
      PositionPart* part = nullptr;
      vh_new_positional_position(&part);
      part->positional.startPosition = start.first.integer;
      part->positional.dataType = kTypeCharacter;
      part->positional.length = 0;
      putSequence(part, sym(v, 2, 2), at(l, 2, 2));
      setPart(result, part);
      return kContinue;
    }
    case 13: {  // field_spec: start_position WORD bit_extent
      PositionPart* part = partOf(sym(v, 3, 3));
      const BitWord word = splitBitWord(sym(v, 3, 2));
      if (!word.valid || word.hasByte) {
        setNone(result);
        return vhfld_report(246, reportErrors, at(l, 3, 2));
      }
      const ParserValue& start = sym(v, 3, 1);
      const int answer = completeBitField(part, word, at(l, 3, 2),
                                          isNumber(start) ? start.first.integer : 1, reportErrors);
      setPart(result, part);
      return answer;
    }
    case 14: {  // field_spec: WORD bit_extent_or_error
      PositionPart* part = partOf(sym(v, 2, 2));
      if (part == nullptr) {
        setNone(result);
        return kContinue;
      }
      const BitWord word = splitBitWord(sym(v, 2, 1));
      if (!word.valid) {
        setNone(result);
        return vhfld_report(246, reportErrors, at(l, 2, 1));
      }
      if (!word.hasByte) {
        setNone(result);
        return vhfld_report(654, reportErrors, at(l, 2, 1));
      }
      int answer = kContinue;
      std::int32_t byte = static_cast<std::int32_t>(word.byte);
      if (word.byte == 0) {
        answer = vhfld_report(654, reportErrors, at(l, 2, 1));
        byte = 1;
      }
      const int completed = completeBitField(part, word, at(l, 2, 1), byte, reportErrors);
      setPart(result, part);
      return completed == kActionError ? completed : answer;
    }
    case 15:  // field_spec: delimited_field_spec
      *result = v[0];
      return kContinue;
    case 16:  // field_spec: error
      setNone(result);
      return vhfld_report(235, reportErrors, l);
    case 17:  // start_position: NUMBER
      return checkedNumber(v[0], l, 1, 128, reportErrors, result);
    case 18: {  // bit_extent: NUMBER bit_extent_tail
      ParserValue first{};
      const int answer = bitNumber(sym(v, 2, 1), at(l, 2, 1), reportErrors, &first);
      setPart(result, bitExtentPart(&first, &sym(v, 2, 2)));
      return answer;
    }
    case 19:  // bit_extent: KW_BITS bit_count_option
      setPart(result, bitExtentPart(&sym(v, 2, 2), nullptr));
      return kContinue;
    case 20:  // bit_extent_tail: KW_BITS bit_count_option
      *result = v[0];
      return kContinue;
    case 21:  // bit_extent_tail: NUMBER bits_keyword
      return bitNumber(sym(v, 2, 1), at(l, 2, 1), reportErrors, result);
    case 22:  // bit_extent_tail: error
    case 26:  // bits_keyword: error
    case 28:  // bit_extent_or_error: error
      setNone(result);
      return vhfld_report(246, reportErrors, l);
    case 23:  // bit_count_option: empty
    case 25:  // bits_keyword: KW_BITS
      setNone(result);
      return kContinue;
    case 24:  // bit_count_option: NUMBER
      return bitNumber(v[0], l, reportErrors, result);
    case 27:  // bit_extent_or_error: bit_extent
      *result = v[0];
      return kContinue;
    case 29: {  // delimited_field_spec: delimited_character_field collating_sequence_option
      PositionPart* part = partOf(sym(v, 2, 1));
      putSequence(part, sym(v, 2, 2), at(l, 2, 2));
      setPart(result, part);
      return kContinue;
    }
    case 30:  // delimited_field_spec: delimited_numeric_field
    case 31:  // delimited_field_spec: delimited_datetime_field
    case 32:  // delimited_field_spec: delimited_lob_field
      *result = v[0];
      return kContinue;
    case 33: {  // delimited_character_field: delimited_position default_character_type
      PositionPart* part = partOf(sym(v, 2, 1));
      if (part != nullptr) part->delimited.dataType = kTypeCharacter;
      setPart(result, part);
      return kContinue;
    }
    case 34:  // default_character_type: empty
    case 35:  // default_character_type: KW_CHARACTER
      setInteger(result, kFieldValueKey, kKeyCharacter);
      return kContinue;
    case 36: {  // delimited_position: field_number colon byte_offset_option noblank_option
                //                     delimited_end_option
      const ParserValue& number = sym(v, 5, 1);
      const ParserValue& offset = sym(v, 5, 3);
      PositionPart* part = partOf(sym(v, 5, 5));
      if (!isNumber(number) || !isPresent(sym(v, 5, 2)) || !isNumber(offset) || part == nullptr) {
        setNone(result);
        return kContinue;
      }
      part->delimited.startField = number.first.integer;
      part->delimited.startOffset = offset.first.integer;
      part->delimited.startNoBlank = isPresent(sym(v, 5, 4)) ? 1 : 2;
      setPart(result, part);
      return checkDelimitedOrder(part, at(l, 5, 1), reportErrors);
    }
    case 37:  // field_number: NUMBER
    case 45:  // end_field_number: NUMBER
      return checkedNumber(v[0], l, 1, 503, reportErrors, result);
    case 38:  // byte_offset_option: empty
      setNumber(result, 0, l);
      return kContinue;
    case 39:  // byte_offset_option: NUMBER
      return checkedNumber(v[0], l, 1, 556, reportErrors, result);
    case 40:  // byte_offset_option: error
    case 46:  // end_field_number: error
    case 99:  // digit_count: error
      setNone(result);
      return vhfld_report(235, reportErrors, l);
    case 41:  // noblank_option: empty
      setNone(result);
      return kContinue;
    case 42:  // noblank_option: KW_NOBLANK
    case 47:  // colon: ':'
    case 96:  // big_endian: KW_BIGENDIAN
    case 100:  // slash: '/'
    case 108:  // date_mask_close: ')'
      setInteger(result, kFieldValuePresent, 1);
      return kContinue;
    case 43: {  // delimited_end_option: empty
      PositionPart* part = nullptr;
      vh_new_delimited_position(&part);
      part->delimited.endField = 0;
      part->delimited.endOffset = 0;
      part->delimited.endNoBlank = 2;
      setPart(result, part);
      return kContinue;
    }
    case 44: {  // delimited_end_option: '-' end_field_number colon byte_offset_option
                //                       noblank_option
      const ParserValue& number = sym(v, 5, 2);
      const ParserValue& offset = sym(v, 5, 4);
      if (!isNumber(number) || !isPresent(sym(v, 5, 3)) || !isNumber(offset)) {
        setNone(result);
        return kContinue;
      }
      PositionPart* part = nullptr;
      vh_new_delimited_position(&part);
      part->delimited.endField = number.first.integer;
      part->delimited.endOffset = offset.first.integer;
      part->delimited.endNoBlank = isPresent(sym(v, 5, 5)) ? 1 : 2;
      setPart(result, part);
      return kContinue;
    }
    case 48:  // colon: error
      setNone(result);
      return vhfld_report(501, reportErrors, l);
    case 49:  // delimited_numeric_field: delimited_position delimited_en_type
    case 50: {  // delimited_numeric_field: delimited_position an_type
      PositionPart* part = partOf(sym(v, 2, 1));
      if (part != nullptr) {
        part->delimited.dataType = kTypeEditedNumeric;
        if (rule == 50) part->delimited.numericTextFlag = 1;
      }
      setPart(result, part);
      return kContinue;
    }
    case 51: {  // delimited_numeric_field: delimited_position delimited_en_type digit_count slash
                //                          digit_count
      PositionPart* part = partOf(sym(v, 5, 1));
      if (part != nullptr) {
        part->delimited.dataType = kTypeEditedNumeric;
        const ParserValue& digits = sym(v, 5, 3);
        const ParserValue& decimals = sym(v, 5, 5);
        if (isNumber(digits) && isNumber(decimals)) {
          part->delimited.digits = digits.first.integer;
          part->delimited.decimals = decimals.first.integer;
        }
      }
      setPart(result, part);
      return kContinue;
    }
    case 52:  // an_type: KW_AN
      setInteger(result, kFieldValueKey, kKeyUnsignedDecimal);
      return kContinue;
    case 53:  // delimited_en_type: en_type
    case 97:  // en_type: KW_EN
      setInteger(result, kFieldValueKey, kKeyEditedNumeric);
      return kContinue;
    case 54: {  // delimited_datetime_field: delimited_position KW_DATETIME date_mask
      PositionPart* part = partOf(sym(v, 3, 1));
      const ParserValue& mask = sym(v, 3, 3);
      if (part == nullptr || mask.kind != kFieldValueMask) {
        setNone(result);
        return kContinue;
      }
      auto* record = static_cast<DateMaskRecord*>(mask.first.pointer);
      vh_new_date_format_value(&part->delimited.dataType, &part->delimited.formatSettings,
                               record, *reportErrors, at(l, 3, 1));
      setPart(result, part);
      return kContinue;
    }
    case 55: {  // delimited_lob_field: delimited_position lob_type
      PositionPart* part = partOf(sym(v, 2, 1));
      if (part != nullptr) part->delimited.dataType = kTypeLargeObject;
      setPart(result, part);
      return kContinue;
    }
    case 56:  // lob_type: KW_LOB
      setInteger(result, kFieldValueKey, kKeyLargeObject);
      return kContinue;
    case 57: {  // positional_type_spec: character_type_spec collating_sequence_option
      PositionPart* part = partOf(sym(v, 2, 1));
      putSequence(part, sym(v, 2, 2), at(l, 2, 2));
      setPart(result, part);
      return kContinue;
    }
    case 58:  // positional_type_spec: numeric_type_spec
    case 59:  // positional_type_spec: edited_numeric_type_spec
    case 60:  // positional_type_spec: datetime_type_spec
    case 61:  // positional_type_spec: lob_type_spec
      *result = v[0];
      return kContinue;
    case 62: {  // positional_type_spec: edited_numeric_type_spec digit_count slash digit_count
      PositionPart* part = partOf(sym(v, 4, 1));
      const ParserValue& digits = sym(v, 4, 2);
      const ParserValue& decimals = sym(v, 4, 4);
      if (part != nullptr && isNumber(digits) && isNumber(decimals)) {
        part->positional.digits = digits.first.integer;
        part->positional.decimals = decimals.first.integer;
      }
      setPart(result, part);
      return kContinue;
    }
    case 63:  // character_type_spec: KW_CHARACTER
      return typedPart(kKeyCharacter, 0, l, reportErrors, result);
    case 64:  // character_type_spec: field_length
      return typedPartWithLength(kKeyCharacter, v[0], l, reportErrors, result);
    case 65:  // character_type_spec: KW_CHARACTER field_length
      return typedPartWithLength(kKeyCharacter, sym(v, 2, 2), at(l, 2, 1), reportErrors, result);
    case 66:  // character_type_spec: field_length KW_CHARACTER
      return typedPartWithLength(kKeyCharacter, sym(v, 2, 1), at(l, 2, 1), reportErrors, result);
    case 67:  // numeric_type_spec: numeric_type
      if (v[0].kind != kFieldValueKey) {
        setNone(result);
        return kContinue;
      }
      return typedPart(v[0].first.integer, 0, l, reportErrors, result);
    case 68:    // numeric_type_spec: numeric_type trailing_length
    case 69:    // numeric_type_spec: field_length numeric_type
    case 70:    // edited_numeric_type_spec: en_type trailing_length
    case 71: {  // edited_numeric_type_spec: field_length en_type
      const bool keyFirst = rule == 68 || rule == 70;
      const ParserValue& key = keyFirst ? sym(v, 2, 1) : sym(v, 2, 2);
      const ParserValue& length = keyFirst ? sym(v, 2, 2) : sym(v, 2, 1);
      if (key.kind != kFieldValueKey) {
        setNone(result);
        return kContinue;
      }
      return typedPartWithLength(key.first.integer, length, at(l, 2, 1), reportErrors, result);
    }
    case 72:  // datetime_type_spec: KW_DATETIME date_mask
      return datetimePart(sym(v, 2, 2), nullptr, at(l, 2, 1), reportErrors, result);
    case 73:  // datetime_type_spec: KW_DATETIME date_mask field_length
      return datetimePart(sym(v, 3, 2), &sym(v, 3, 3), at(l, 3, 1), reportErrors, result);
    case 74:  // datetime_type_spec: field_length KW_DATETIME date_mask
      return datetimePart(sym(v, 3, 3), &sym(v, 3, 1), at(l, 3, 1), reportErrors, result);
    case 75:  // lob_type_spec: KW_LOB
      return typedPart(kKeyLargeObject, 0, l, reportErrors, result);
    case 76:  // lob_type_spec: KW_LOB field_length
      return typedPartWithLength(kKeyLargeObject, sym(v, 2, 2), at(l, 2, 1), reportErrors, result);
    case 77:  // lob_type_spec: field_length KW_LOB
      return typedPartWithLength(kKeyLargeObject, sym(v, 2, 1), at(l, 2, 1), reportErrors, result);
    case 78: case 79: case 80: case 81: case 82: case 83:  // numeric_type: AN ... SN
    case 84: case 85: case 86: case 87: case 88:
      setInteger(result, kFieldValueKey, kNumericKeys[rule - 78]);
      return kContinue;
    case 89:  // numeric_type: KW_INTEGER byte_order_option
      setInteger(result, kFieldValueKey, isPresent(v[0]) ? kKeyBigEndianInteger : kKeyInteger);
      return kContinue;
    case 90:  // numeric_type: big_endian KW_INTEGER
      setInteger(result, kFieldValueKey, kKeyBigEndianInteger);
      return kContinue;
    case 91:  // numeric_type: KW_UINTEGER byte_order_option
      setInteger(result, kFieldValueKey,
                 isPresent(v[0]) ? kKeyBigEndianUnsignedInteger : kKeyUnsignedInteger);
      return kContinue;
    case 92:  // numeric_type: big_endian KW_UINTEGER
      setInteger(result, kFieldValueKey, kKeyBigEndianUnsignedInteger);
      return kContinue;
    case 93:  // numeric_type: big_endian error
      setNone(result);
      return vhfld_report(232, reportErrors, l);
    case 94:  // byte_order_option: empty
      setNone(result);
      return kContinue;
    case 95:  // byte_order_option: big_endian
      *result = v[0];
      return kContinue;
    case 98:  // digit_count: NUMBER
      return checkedNumber(v[0], l, 0, 0, reportErrors, result);
    case 101:  // slash: error
      setNone(result);
      return vhfld_report(557, reportErrors, l);
    case 102:  // field_length: NUMBER
    case 103:  // trailing_length: NUMBER
      return checkedNumber(v[0], l, 1, 119, reportErrors, result);
    case 104:  // trailing_length: error
      setNone(result);
      return vhfld_report(119, reportErrors, l);
    case 105: {  // date_mask: date_mask_open date_mask_close
      const ParserValue open = sym(v, 2, 1);
      *result = open;
      return kContinue;
    }
    case 106:  // date_mask_open: '('
      return vhfld_date_mask_open(reader, kFieldValueMask, result);
    case 107:  // date_mask_open: error
      setNone(result);
      return vhfld_report(105, reportErrors, l);
    case 109:  // date_mask_close: error
      setNone(result);
      return vhfld_report(100, reportErrors, l);
    case 110: case 111: case 112: case 113: case 114:  // ASCII ... MULTINATIONAL
      setInteger(result, kFieldValueSequence, rule - 109);
      return kContinue;
    case 115: {  // collating_sequence: WORD
      if (v[0].kind != kValueWord) {
        setNone(result);
        return vhfld_report(472, reportErrors, l);
      }
      NameReference* name = nullptr;
      vhsymref_new(&name, v[0].first.integer, v[0].second.text);
      result->kind = kFieldValueSequenceName;
      result->first.pointer = name;
      return kContinue;
    }
    case 116:  // collating_sequence: error
      setNone(result);
      return vhfld_report(120, reportErrors, l);
    case 117:  // collating_sequence_option: empty
      setNone(result);
      return kContinue;
    case 118:  // collating_sequence_option: collating_sequence
      *result = v[0];
      return kContinue;
    default:
      vhinterr(traceId, 20);
  }
}
