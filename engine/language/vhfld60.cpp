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
#include "engine/conversions/vhdatefmt.h"
#include "engine/conversions/vhdtlnc.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/definitions/vhfldtyp.h"
#include "engine/definitions/vhfsqs.h"
#include "engine/language/vhdte.h"
#include "engine/language/vhsaval.h"
#include "engine/language/vhscan.h"
#include "engine/language/vhsymref.h"

namespace {

// Data-type keys of the sub-grammar's keywords.
constexpr int kKeyCharacter = 2;
constexpr int kKeyEditedNumeric = 5;
constexpr int kKeyLargeObject = 10;
constexpr int kKeyInteger = 13;
constexpr int kKeyBigEndianInteger = 14;
constexpr int kKeyUnsignedInteger = 18;
constexpr int kKeyBigEndianUnsignedInteger = 19;
constexpr int kKeyUnsignedDecimal = 17;

constexpr int kFieldTypeCharacter = 0;
constexpr int kTypeEditedNumeric = 16;
constexpr int kTypeLargeObject = 21;
constexpr std::int32_t kLongestField = 65535;

// The keys of numeric_type's keyword rules, from "AN" to "SN" in the grammar's order.
constexpr int kNumericKeys[] = {17, 8, 16, 7, 15, 11, 20, 9, 6, 4, 12};

void setNumber(ParserValue* result, std::int32_t number, const SourceLocation* location) {
  result->kind = kFieldValueNumber;
  result->first.integer = number;
  result->third = location->startLine;
  result->fourth = location->startColumn;
}

void setFieldPart(ParserValue* result, PositionPart* part) {
  if (part == nullptr) return vhsa_set_none(result);
  result->kind = kFieldValuePart;
  result->first.pointer = part;
}

void setInteger(ParserValue* result, std::int32_t kind, std::int32_t value) {
  result->kind = kind;
  result->first.integer = value;
}

bool isNumber(const ParserValue& value) { return value.kind == kFieldValueNumber; }
bool isPresent(const ParserValue& value) { return value.kind == kFieldValuePresent; }

PositionPart* fieldPartOf(const ParserValue& value) {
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
    return kAnswerContinue;
  }
  vhsa_set_none(result);
  const bool zero = token.kind == kValueInteger && token.first.integer == 0;
  return vhfld_report(zero && zeroMessage != 0 ? zeroMessage : 235, reportErrors, location);
}

// A number of a bit extent: below 1 or not an integer gives 235 and is taken as 1.
int bitNumber(const ParserValue& token, const SourceLocation* location, int* reportErrors,
              ParserValue* result) {
  if (token.kind == kValueInteger && token.first.integer >= 1) {
    setNumber(result, token.first.integer, location);
    return kAnswerContinue;
  }
  setNumber(result, 1, location);
  return vhfld_report(235, reportErrors, location);
}

// A new positional part of a data-type key with its length checked against the type.
int fieldTypedPart(int key, std::int32_t length, const SourceLocation* phrase, int* reportErrors,
                   ParserValue* result) {
  return vhfld_typed_part(key, length, true, kFieldValuePart, phrase, reportErrors, result);
}

// A positional part of a key and a written length; a length in error leaves no value.
int typedPartWithLength(int key, const ParserValue& length, const SourceLocation* phrase,
                        int* reportErrors, ParserValue* result) {
  if (!isNumber(length)) {
    vhsa_set_none(result);
    return kAnswerContinue;
  }
  return fieldTypedPart(key, length.first.integer, phrase, reportErrors, result);
}

// A datetime part from a parsed mask; without a written length its length is the longest text of
// the mask (a month's or a day's name may be longer than the shortest, and a value read at the
// shortest length would lose its end). A written length is held to the longest field (113 above
// it), as it sizes the field like any other length. A mask the engine does not support gives 976
// and the part stays.
int datetimePart(const ParserValue& mask, const ParserValue* length, const SourceLocation* where,
                 int* reportErrors, ParserValue* result) {
  vhsa_set_none(result);
  if (mask.kind != kFieldValueMask) return kAnswerContinue;
  if (length != nullptr && !isNumber(*length)) return kAnswerContinue;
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
      length != nullptr ? length->first.integer : vhdtlnc_longest_text_length(record->elements);
  setFieldPart(result, part);
  return kAnswerContinue;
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
  int answer = kAnswerContinue;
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
int checkDelimitedOrder(const PositionPart* part, const SourceLocation* startAt,
                        int* reportErrors) {
  const auto& d = part->delimited;
  if (d.endField == 0) return kAnswerContinue;
  bool fault = d.endField < d.startField;
  if (d.endField == d.startField && d.startOffset >= 1 && d.endOffset >= 1 &&
      d.endOffset < d.startOffset && !(d.startNoBlank == 2 && d.endNoBlank == 1)) {
    fault = true;
  }
  if (!fault) return kAnswerContinue;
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
  return kAnswerContinue;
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
    return kAnswerContinue;
  }
  result->kind = maskKind;
  result->first.pointer = record;
  return kAnswerContinue;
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
      PositionPart* part = fieldPartOf(*vhsa_symbol(v, 2, 2));
      if (part != nullptr) {
        const ParserValue& start = *vhsa_symbol(v, 1, 2);
        part->positional.startPosition = isNumber(start) ? start.first.integer : 1;
      }
      setFieldPart(result, part);
      return kAnswerContinue;
    }
    case 12: {  // field_spec: start_position collating_sequence_option
      const ParserValue& start = *vhsa_symbol(v, 1, 2);
      if (!isNumber(start)) {
        vhsa_set_none(result);
        return kAnswerContinue;
      }
      PositionPart* part = nullptr;
      vh_new_positional_position(&part);
      part->positional.startPosition = start.first.integer;
      part->positional.dataType = kFieldTypeCharacter;
      part->positional.length = 0;
      putSequence(part, *vhsa_symbol(v, 2, 2), vhsa_place(l, 2, 2));
      setFieldPart(result, part);
      return kAnswerContinue;
    }
    case 13: {  // field_spec: start_position WORD bit_extent
      PositionPart* part = fieldPartOf(*vhsa_symbol(v, 3, 3));
      const BitWord word = splitBitWord(*vhsa_symbol(v, 2, 3));
      if (!word.valid || word.hasByte) {
        vhsa_set_none(result);
        return vhfld_report(246, reportErrors, vhsa_place(l, 2, 3));
      }
      const ParserValue& start = *vhsa_symbol(v, 1, 3);
      const int answer = completeBitField(part, word, vhsa_place(l, 2, 3),
                                          isNumber(start) ? start.first.integer : 1, reportErrors);
      setFieldPart(result, part);
      return answer;
    }
    case 14: {  // field_spec: WORD bit_extent_or_error
      PositionPart* part = fieldPartOf(*vhsa_symbol(v, 2, 2));
      if (part == nullptr) {
        vhsa_set_none(result);
        return kAnswerContinue;
      }
      const BitWord word = splitBitWord(*vhsa_symbol(v, 1, 2));
      if (!word.valid) {
        vhsa_set_none(result);
        return vhfld_report(246, reportErrors, vhsa_place(l, 1, 2));
      }
      if (!word.hasByte) {
        vhsa_set_none(result);
        return vhfld_report(654, reportErrors, vhsa_place(l, 1, 2));
      }
      int answer = kAnswerContinue;
      std::int32_t byte = static_cast<std::int32_t>(word.byte);
      if (word.byte == 0) {
        answer = vhfld_report(654, reportErrors, vhsa_place(l, 1, 2));
        byte = 1;
      }
      const int completed = completeBitField(part, word, vhsa_place(l, 1, 2), byte, reportErrors);
      setFieldPart(result, part);
      return completed == kActionError ? completed : answer;
    }
    case 15:  // field_spec: delimited_field_spec
      *result = v[0];
      return kAnswerContinue;
    case 16:  // field_spec: error
      vhsa_set_none(result);
      return vhfld_report(235, reportErrors, l);
    case 17:  // start_position: NUMBER
      return checkedNumber(v[0], l, 1, 128, reportErrors, result);
    case 18: {  // bit_extent: NUMBER bit_extent_tail
      ParserValue first{};
      const int answer =
          bitNumber(*vhsa_symbol(v, 1, 2), vhsa_place(l, 1, 2), reportErrors, &first);
      setFieldPart(result, bitExtentPart(&first, vhsa_symbol(v, 2, 2)));
      return answer;
    }
    case 19:  // bit_extent: KW_BITS bit_count_option
      setFieldPart(result, bitExtentPart(vhsa_symbol(v, 2, 2), nullptr));
      return kAnswerContinue;
    case 20:  // bit_extent_tail: KW_BITS bit_count_option
      *result = v[0];
      return kAnswerContinue;
    case 21:  // bit_extent_tail: NUMBER bits_keyword
      return bitNumber(*vhsa_symbol(v, 1, 2), vhsa_place(l, 1, 2), reportErrors, result);
    case 22:  // bit_extent_tail: error
    case 26:  // bits_keyword: error
    case 28:  // bit_extent_or_error: error
      vhsa_set_none(result);
      return vhfld_report(246, reportErrors, l);
    case 23:  // bit_count_option: empty
    case 25:  // bits_keyword: KW_BITS
      vhsa_set_none(result);
      return kAnswerContinue;
    case 24:  // bit_count_option: NUMBER
      return bitNumber(v[0], l, reportErrors, result);
    case 27:  // bit_extent_or_error: bit_extent
      *result = v[0];
      return kAnswerContinue;
    case 29: {  // delimited_field_spec: delimited_character_field collating_sequence_option
      PositionPart* part = fieldPartOf(*vhsa_symbol(v, 1, 2));
      putSequence(part, *vhsa_symbol(v, 2, 2), vhsa_place(l, 2, 2));
      setFieldPart(result, part);
      return kAnswerContinue;
    }
    case 30:  // delimited_field_spec: delimited_numeric_field
    case 31:  // delimited_field_spec: delimited_datetime_field
    case 32:  // delimited_field_spec: delimited_lob_field
      *result = v[0];
      return kAnswerContinue;
    case 33: {  // delimited_character_field: delimited_position default_character_type
      PositionPart* part = fieldPartOf(*vhsa_symbol(v, 1, 2));
      if (part != nullptr) part->delimited.dataType = kFieldTypeCharacter;
      setFieldPart(result, part);
      return kAnswerContinue;
    }
    case 34:  // default_character_type: empty
    case 35:  // default_character_type: KW_CHARACTER
      setInteger(result, kFieldValueKey, kKeyCharacter);
      return kAnswerContinue;
    case 36: {  // delimited_position: field_number colon byte_offset_option noblank_option
                //                     delimited_end_option
      const ParserValue& number = *vhsa_symbol(v, 1, 5);
      const ParserValue& offset = *vhsa_symbol(v, 3, 5);
      PositionPart* part = fieldPartOf(*vhsa_symbol(v, 5, 5));
      if (!isNumber(number) || !isPresent(*vhsa_symbol(v, 2, 5)) || !isNumber(offset) ||
          part == nullptr) {
        vhsa_set_none(result);
        return kAnswerContinue;
      }
      part->delimited.startField = number.first.integer;
      part->delimited.startOffset = offset.first.integer;
      part->delimited.startNoBlank = isPresent(*vhsa_symbol(v, 4, 5)) ? 1 : 2;
      setFieldPart(result, part);
      return checkDelimitedOrder(part, vhsa_place(l, 1, 5), reportErrors);
    }
    case 37:  // field_number: NUMBER
    case 45:  // end_field_number: NUMBER
      return checkedNumber(v[0], l, 1, 503, reportErrors, result);
    case 38:  // byte_offset_option: empty
      setNumber(result, 0, l);
      return kAnswerContinue;
    case 39:  // byte_offset_option: NUMBER
      return checkedNumber(v[0], l, 1, 556, reportErrors, result);
    case 40:  // byte_offset_option: error
    case 46:  // end_field_number: error
    case 99:  // digit_count: error
      vhsa_set_none(result);
      return vhfld_report(235, reportErrors, l);
    case 41:  // noblank_option: empty
      vhsa_set_none(result);
      return kAnswerContinue;
    case 42:  // noblank_option: KW_NOBLANK
    case 47:  // colon: ':'
    case 96:  // big_endian: KW_BIGENDIAN
    case 100:  // slash: '/'
    case 108:  // date_mask_close: ')'
      setInteger(result, kFieldValuePresent, 1);
      return kAnswerContinue;
    case 43: {  // delimited_end_option: empty
      PositionPart* part = nullptr;
      vh_new_delimited_position(&part);
      part->delimited.endField = 0;
      part->delimited.endOffset = 0;
      part->delimited.endNoBlank = 2;
      setFieldPart(result, part);
      return kAnswerContinue;
    }
    case 44: {  // delimited_end_option: '-' end_field_number colon byte_offset_option
                //                       noblank_option
      const ParserValue& number = *vhsa_symbol(v, 2, 5);
      const ParserValue& offset = *vhsa_symbol(v, 4, 5);
      if (!isNumber(number) || !isPresent(*vhsa_symbol(v, 3, 5)) || !isNumber(offset)) {
        vhsa_set_none(result);
        return kAnswerContinue;
      }
      PositionPart* part = nullptr;
      vh_new_delimited_position(&part);
      part->delimited.endField = number.first.integer;
      part->delimited.endOffset = offset.first.integer;
      part->delimited.endNoBlank = isPresent(*vhsa_symbol(v, 5, 5)) ? 1 : 2;
      setFieldPart(result, part);
      return kAnswerContinue;
    }
    case 48:  // colon: error
      vhsa_set_none(result);
      return vhfld_report(501, reportErrors, l);
    case 49:  // delimited_numeric_field: delimited_position delimited_en_type
    case 50: {  // delimited_numeric_field: delimited_position an_type
      PositionPart* part = fieldPartOf(*vhsa_symbol(v, 1, 2));
      if (part != nullptr) {
        part->delimited.dataType = kTypeEditedNumeric;
        if (rule == 50) part->delimited.numericTextFlag = 1;
      }
      setFieldPart(result, part);
      return kAnswerContinue;
    }
    case 51: {  // delimited_numeric_field: delimited_position delimited_en_type digit_count slash
                //                          digit_count
      PositionPart* part = fieldPartOf(*vhsa_symbol(v, 1, 5));
      if (part != nullptr) {
        part->delimited.dataType = kTypeEditedNumeric;
        const ParserValue& digits = *vhsa_symbol(v, 3, 5);
        const ParserValue& decimals = *vhsa_symbol(v, 5, 5);
        if (isNumber(digits) && isNumber(decimals)) {
          part->delimited.digits = digits.first.integer;
          part->delimited.decimals = decimals.first.integer;
        }
      }
      setFieldPart(result, part);
      return kAnswerContinue;
    }
    case 52:  // an_type: KW_AN
      setInteger(result, kFieldValueKey, kKeyUnsignedDecimal);
      return kAnswerContinue;
    case 53:  // delimited_en_type: en_type
    case 97:  // en_type: KW_EN
      setInteger(result, kFieldValueKey, kKeyEditedNumeric);
      return kAnswerContinue;
    case 54: {  // delimited_datetime_field: delimited_position KW_DATETIME date_mask
      PositionPart* part = fieldPartOf(*vhsa_symbol(v, 1, 3));
      const ParserValue& mask = *vhsa_symbol(v, 3, 3);
      if (part == nullptr || mask.kind != kFieldValueMask) {
        vhsa_set_none(result);
        return kAnswerContinue;
      }
      auto* record = static_cast<DateMaskRecord*>(mask.first.pointer);
      vh_new_date_format_value(&part->delimited.dataType, &part->delimited.formatSettings, record,
                               *reportErrors, vhsa_place(l, 1, 3));
      setFieldPart(result, part);
      return kAnswerContinue;
    }
    case 55: {  // delimited_lob_field: delimited_position lob_type
      PositionPart* part = fieldPartOf(*vhsa_symbol(v, 1, 2));
      if (part != nullptr) part->delimited.dataType = kTypeLargeObject;
      setFieldPart(result, part);
      return kAnswerContinue;
    }
    case 56:  // lob_type: KW_LOB
      setInteger(result, kFieldValueKey, kKeyLargeObject);
      return kAnswerContinue;
    case 57: {  // positional_type_spec: character_type_spec collating_sequence_option
      PositionPart* part = fieldPartOf(*vhsa_symbol(v, 1, 2));
      putSequence(part, *vhsa_symbol(v, 2, 2), vhsa_place(l, 2, 2));
      setFieldPart(result, part);
      return kAnswerContinue;
    }
    case 58:  // positional_type_spec: numeric_type_spec
    case 59:  // positional_type_spec: edited_numeric_type_spec
    case 60:  // positional_type_spec: datetime_type_spec
    case 61:  // positional_type_spec: lob_type_spec
      *result = v[0];
      return kAnswerContinue;
    case 62: {  // positional_type_spec: edited_numeric_type_spec digit_count slash digit_count
      PositionPart* part = fieldPartOf(*vhsa_symbol(v, 1, 4));
      const ParserValue& digits = *vhsa_symbol(v, 2, 4);
      const ParserValue& decimals = *vhsa_symbol(v, 4, 4);
      if (part != nullptr && isNumber(digits) && isNumber(decimals)) {
        part->positional.digits = digits.first.integer;
        part->positional.decimals = decimals.first.integer;
      }
      setFieldPart(result, part);
      return kAnswerContinue;
    }
    case 63:  // character_type_spec: KW_CHARACTER
      return fieldTypedPart(kKeyCharacter, 0, l, reportErrors, result);
    case 64:  // character_type_spec: field_length
      return typedPartWithLength(kKeyCharacter, v[0], l, reportErrors, result);
    case 65:  // character_type_spec: KW_CHARACTER field_length
      return typedPartWithLength(kKeyCharacter, *vhsa_symbol(v, 2, 2), vhsa_place(l, 1, 2),
                                 reportErrors, result);
    case 66:  // character_type_spec: field_length KW_CHARACTER
      return typedPartWithLength(kKeyCharacter, *vhsa_symbol(v, 1, 2), vhsa_place(l, 1, 2),
                                 reportErrors, result);
    case 67:  // numeric_type_spec: numeric_type
      if (v[0].kind != kFieldValueKey) {
        vhsa_set_none(result);
        return kAnswerContinue;
      }
      return fieldTypedPart(v[0].first.integer, 0, l, reportErrors, result);
    case 68:    // numeric_type_spec: numeric_type trailing_length
    case 69:    // numeric_type_spec: field_length numeric_type
    case 70:    // edited_numeric_type_spec: en_type trailing_length
    case 71: {  // edited_numeric_type_spec: field_length en_type
      const bool keyFirst = rule == 68 || rule == 70;
      const ParserValue& key = keyFirst ? *vhsa_symbol(v, 1, 2) : *vhsa_symbol(v, 2, 2);
      const ParserValue& length = keyFirst ? *vhsa_symbol(v, 2, 2) : *vhsa_symbol(v, 1, 2);
      if (key.kind != kFieldValueKey) {
        vhsa_set_none(result);
        return kAnswerContinue;
      }
      return typedPartWithLength(key.first.integer, length, vhsa_place(l, 1, 2), reportErrors,
                                 result);
    }
    case 72:  // datetime_type_spec: KW_DATETIME date_mask
      return datetimePart(*vhsa_symbol(v, 2, 2), nullptr, vhsa_place(l, 1, 2), reportErrors,
                          result);
    case 73:  // datetime_type_spec: KW_DATETIME date_mask field_length
      return datetimePart(*vhsa_symbol(v, 2, 3), vhsa_symbol(v, 3, 3), vhsa_place(l, 1, 3),
                          reportErrors, result);
    case 74:  // datetime_type_spec: field_length KW_DATETIME date_mask
      return datetimePart(*vhsa_symbol(v, 3, 3), vhsa_symbol(v, 1, 3), vhsa_place(l, 1, 3),
                          reportErrors, result);
    case 75:  // lob_type_spec: KW_LOB
      return fieldTypedPart(kKeyLargeObject, 0, l, reportErrors, result);
    case 76:  // lob_type_spec: KW_LOB field_length
      return typedPartWithLength(kKeyLargeObject, *vhsa_symbol(v, 2, 2), vhsa_place(l, 1, 2),
                                 reportErrors, result);
    case 77:  // lob_type_spec: field_length KW_LOB
      return typedPartWithLength(kKeyLargeObject, *vhsa_symbol(v, 1, 2), vhsa_place(l, 1, 2),
                                 reportErrors, result);
    case 78: case 79: case 80: case 81: case 82: case 83:  // numeric_type: AN ... SN
    case 84: case 85: case 86: case 87:
    case 88: setInteger(result, kFieldValueKey, kNumericKeys[rule - 78]); return kAnswerContinue;
    case 89:  // numeric_type: KW_INTEGER byte_order_option
      setInteger(result, kFieldValueKey, isPresent(v[0]) ? kKeyBigEndianInteger : kKeyInteger);
      return kAnswerContinue;
    case 90:  // numeric_type: big_endian KW_INTEGER
      setInteger(result, kFieldValueKey, kKeyBigEndianInteger);
      return kAnswerContinue;
    case 91:  // numeric_type: KW_UINTEGER byte_order_option
      setInteger(result, kFieldValueKey,
                 isPresent(v[0]) ? kKeyBigEndianUnsignedInteger : kKeyUnsignedInteger);
      return kAnswerContinue;
    case 92:  // numeric_type: big_endian KW_UINTEGER
      setInteger(result, kFieldValueKey, kKeyBigEndianUnsignedInteger);
      return kAnswerContinue;
    case 93:  // numeric_type: big_endian error
      vhsa_set_none(result);
      return vhfld_report(232, reportErrors, l);
    case 94:  // byte_order_option: empty
      vhsa_set_none(result);
      return kAnswerContinue;
    case 95:  // byte_order_option: big_endian
      *result = v[0];
      return kAnswerContinue;
    case 98:  // digit_count: NUMBER
      return checkedNumber(v[0], l, 0, 0, reportErrors, result);
    case 101:  // slash: error
      vhsa_set_none(result);
      return vhfld_report(557, reportErrors, l);
    case 102:  // field_length: NUMBER
    case 103:  // trailing_length: NUMBER
      return checkedNumber(v[0], l, 1, 119, reportErrors, result);
    case 104:  // trailing_length: error
      vhsa_set_none(result);
      return vhfld_report(119, reportErrors, l);
    case 105: {  // date_mask: date_mask_open date_mask_close
      const ParserValue open = *vhsa_symbol(v, 1, 2);
      *result = open;
      return kAnswerContinue;
    }
    case 106:  // date_mask_open: '('
      return vhfld_date_mask_open(reader, kFieldValueMask, result);
    case 107:  // date_mask_open: error
      vhsa_set_none(result);
      return vhfld_report(105, reportErrors, l);
    case 109:  // date_mask_close: error
      vhsa_set_none(result);
      return vhfld_report(100, reportErrors, l);
    case 110: case 111: case 112: case 113: case 114:  // ASCII ... MULTINATIONAL
      setInteger(result, kFieldValueSequence, rule - 109);
      return kAnswerContinue;
    case 115: {  // collating_sequence: WORD
      if (v[0].kind != kValueWord) {
        vhsa_set_none(result);
        return vhfld_report(472, reportErrors, l);
      }
      NameReference* name = nullptr;
      vhsymref_new(&name, v[0].first.integer, v[0].second.text);
      result->kind = kFieldValueSequenceName;
      result->first.pointer = name;
      return kAnswerContinue;
    }
    case 116:  // collating_sequence: error
      vhsa_set_none(result);
      return vhfld_report(120, reportErrors, l);
    case 117:  // collating_sequence_option: empty
      vhsa_set_none(result);
      return kAnswerContinue;
    case 118:  // collating_sequence_option: collating_sequence
      *result = v[0];
      return kAnswerContinue;
    default:
      vhinterr(traceId, 20);
  }
}
