// The statement /RECORDLAYOUT; see vhsardc.h. Rule numbers are those of grammars/recordlayout.y.
// While the statement is parsed the task keeps the nesting level of its fields (1 at the start,
// one more inside each open group) and the layout field that preceded its first field.
#include "engine/language/vhsardc.h"

#include <algorithm>
#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/conversions/vhdfldpos.h"
#include "engine/conversions/vhdtlnc.h"
#include "engine/definitions/vhfldtyp.h"
#include "engine/definitions/vhrnfld.h"
#include "engine/language/vhdte.h"
#include "engine/language/vhfld60.h"
#include "engine/language/vhsafld.h"
#include "engine/language/vhsaval.h"
#include "engine/language/vhsymb.h"
#include "engine/conversions/FieldEncodings.h"
#include "engine/conversions/vhdatefmt.h"

namespace {

constexpr int kRecordLayoutLastRule = 110;
constexpr std::int32_t kNoType = 32;         // a field written without a type
constexpr std::int32_t kBitCount = 33;       // first: the bit count of BITS

constexpr std::int32_t kNullIfEmpty = 2;

// The data-type keys of layout_type_keyword's single-keyword rules 83-92 and 97-101.
constexpr int kRecordLayoutTypeKeys[] = {2, 2, 17, 8, 16, 7, 15, 11, 20, 9};
constexpr int kLaterTypeKeys[] = {6, 4, 5, 12, 10};
const char* const kEncodingNames[] = {
    "UTF-8",       "UTF-16",      "UTF-16BE",     "UTF-16LE",     "UTF-32",
    "UTF-32BE",    "UTF-32LE",    "LOCALE",       "ASCII",        "DEFAULT",
    "EBCDIC",      "CP37USA",     "CP297FRANCE",  "CP500GLOBAL",  "CP273GERMANY",
    "CP277DENMARK", "CP278SWEDEN", "CP280ITALY",  "CP284SPAIN",   "CP285UK",
    "CP871ICELAND"};

template <typename T>
T* anyPointerOf(const ParserValue* value) {
  return value->first.pointer != nullptr ? static_cast<T*>(value->first.pointer) : nullptr;
}

// A positive integer (0 gives zeroMessage, another number 235).
int positive(const ParserValue* number, int zeroMessage, const SourceLocation* at,
             const int* reportErrors, ParserValue* result) {
  if (number->kind != kValueInteger || number->first.integer < 0) {
    vhsa_set_none(result);
    return vhsa_fail(235, reportErrors, at);
  }
  if (number->first.integer == 0) {
    vhsa_set_none(result);
    return vhsa_fail(zeroMessage, reportErrors, at);
  }
  return vhsa_answer_code(result, kPhraseCheckedCount, number->first.integer);
}

bool isVariable(const PositionPart* part) {
  return part != nullptr && part->subKind == 1 && part->positional.length == 0;
}

// A new layout field at the current nesting level, appended to the task's layout fields and,
// when it has a name, entered in the symbol table at that level.
FieldDefinition* newLayoutField(TaskDefinition* task, PositionPart* part, const ParserValue* name,
                                const SourceLocation* at) {
  part->level = task->layoutNestingLevel;
  FieldDefinition* field = vhsafld_append_layout_field(task, part);
  field->nameLocation = vhsa_position(at);
  if (name != nullptr && name->kind == kValueWord) {
    field->name.length = vhsa_length(name);
    field->name.data = const_cast<char*>(vhsa_text(name));
    std::int32_t level = part->level;
    SymbolEntry* entry = vhrnfld(vhsa_text(name), at, vhsa_length(name), &level, 0);
    entry->data = field;
  } else if (name != nullptr) {
    field->definitionState = 2;
  }
  return field;
}

PositionPart* recordBitPart(std::int32_t bits) {
  PositionPart* part = nullptr;
  vh_new_positional_position(&part);
  part->subKind = 0;
  part->bit.bitCount = bits;
  return part;
}

// The part of a field's type phrase: a typed positional part, a bit part, or a character part of
// the written length (0: variable) for a field without a type.
PositionPart* typePartOf(const ParserValue* type) {
  if (type->kind == kFieldValuePart) return static_cast<PositionPart*>(type->first.pointer);
  if (type->kind == kBitCount) return recordBitPart(type->first.integer);
  PositionPart* part = nullptr;
  vh_new_positional_position(&part);
  part->positional.dataType = 0;
  part->positional.length = type->kind == kPhraseCheckedCount ? type->first.integer : 0;
  return part;
}

// The field checks of a layout field: repeat, collating sequence, encoding and null indication.
int checkField(FieldDefinition* field, const ParserValue* sequence, const SourceLocation* seqAt,
               const ParserValue* encoding, const SourceLocation* encAt,
               const ParserValue* nullOption, const SourceLocation* nullAt,
               const ParserValue* repeat, const SourceLocation* repeatAt,
               const int* reportErrors) {
  PositionPart* part = field->layout.positionPart;
  int answer = kAnswerContinue;
  const std::int32_t count = repeat->kind == kPhraseCheckedCount ? repeat->first.integer : 0;
  if (part->subKind == 1) part->positional.occurrenceCount = count;
  else part->bit.occurrenceCount = count;
  if (count > 1 && isVariable(part)) answer = vhsa_fail(241, reportErrors, repeatAt);

  const std::int32_t encodingId = encoding->kind == kPhraseCode ? encoding->first.integer : 9;
  if (encoding->kind == kPhraseCode) {
    if (part->subKind != 1 || part->positional.dataType != 0) {
      answer = vhsa_fail(2424, reportErrors, encAt);
    } else {
      // Every encoding but ASCII also describes the field's charset and byte order.
      part->positional.encoding = encodingId;
      auto* settings = static_cast<FieldEncodingDescriptor*>(part->positional.formatSettings);
      unicode_make_char_charset(encodingId, &settings);
      part->positional.formatSettings = settings;
    }
  }
  if (sequence->kind == kFieldValueSequence || sequence->kind == kFieldValueSequenceName) {
    const bool character = part->subKind == 1 && part->positional.dataType == 0;
    if (!character) {
      answer = vhsa_fail(272, reportErrors, seqAt);
    } else if (part->positional.length == 0) {
      answer = vhsa_fail(329, reportErrors, seqAt);
    } else if (encodingId <= 6 || (encodingId >= 10 && encodingId <= 20)) {
      const char* name = kEncodingNames[encodingId];
      if (*reportErrors != 0) {
        vhperr(2426, 32, seqAt, 1, kInsertText, name, static_cast<int>(std::strlen(name)));
      }
      answer = kAnswerError;
    } else {
      auto& p = part->positional;
      if (sequence->kind == kFieldValueSequence) {
        p.collationNumber = sequence->first.integer;
      } else {
        p.collatingSequence = sequence->first.pointer;
        p.collationKind = 2;
      }
      p.collationLocation = vhsa_position(seqAt);
    }
  }
  if (nullOption->kind == kPhraseCode && nullOption->first.integer != 0) {
    const std::int32_t indication = nullOption->first.integer;
    const std::int32_t type = part->subKind == 1 ? part->positional.dataType : 19;
    if (indication == kNullIfEmpty &&
        (type == 6 || (type >= 8 && type <= 11) || type == 19 || type == 12)) {
      answer = vhsa_fail(2628, reportErrors, nullAt);
    } else {
      field->layout.nullIndication = indication;
    }
  }
  if (answer != kAnswerContinue) field->definitionState = 2;
  return answer;
}

// The size of a group from its direct members, which follow it one level deeper. A member with a
// null-byte prefix takes no byte of its own for its indicator: the indicator is the byte in
// front of it, which the layout declares (a field or filler), as vhdfldpn places the members; a
// byte counted for it would lie behind the group's last member, and each further occurrence of
// a repeated group would start one byte late.
int closeLayoutGroup(FieldDefinition* group, const ParserValue* repeat, const SourceLocation* at,
                     const int* reportErrors) {
  const std::int32_t level = group->layout.positionPart->level;
  std::int64_t bytes = 0;
  std::int64_t bits = 0;
  bool onlyBits = true;
  bool any = false;
  const PositionPart* lastMember = nullptr;
  for (FieldDefinition* member = group->layout.nextLayoutField;
       member != nullptr && member->layout.positionPart->level > level;
       member = member->layout.nextLayoutField) {
    const PositionPart* part = member->layout.positionPart;
    if (part->level != level + 1) continue;
    any = true;
    lastMember = part;
    if (part->subKind == 0) {
      bits +=
          static_cast<std::int64_t>(part->bit.bitCount) * std::max(part->bit.occurrenceCount, 1);
    } else {
      onlyBits = false;
      bytes += (bits + 7) / 8;
      bits = 0;
      bytes += static_cast<std::int64_t>(part->positional.length) *
               std::max(part->positional.occurrenceCount, 1);
    }
  }
  const std::int32_t count = repeat->kind == kPhraseCheckedCount ? repeat->first.integer : 0;
  if (any && onlyBits) {
    PositionPart* part = recordBitPart(static_cast<std::int32_t>(bits));
    part->level = level;
    part->bit.occurrenceCount = count;
    group->layout.positionPart = part;
  } else {
    bytes += (bits + 7) / 8;
    group->layout.positionPart->positional.length = static_cast<std::int32_t>(bytes);
    group->layout.positionPart->positional.occurrenceCount = count;
  }
  if (count > 1 && isVariable(lastMember)) {
    group->definitionState = 2;
    return vhsa_fail(241, reportErrors, at);
  }
  return kAnswerContinue;
}

}  // namespace

int vhsardc(void* target, int rule, ParserValue* top, SourceLocation* at, int* reportErrors,
            ParserValue* result, void* reader, void*) {
  auto* task = static_cast<TaskDefinition*>(target);
  if (rule < 1 || rule > kRecordLayoutLastRule) vhinterr("vhsardc", 1);
  switch (rule) {
    case 1:
      return vhsa_end_statement(top, at);
    case 2: {  // record_layout: layout_start layout_item_list -- positions from 1, bit 1
      FieldDefinition* before = task->layoutFieldBefore;
      FieldDefinition* first =
          before != nullptr ? before->layout.nextLayoutField : task->layoutFields;
      if (first != nullptr) {
        vhdfldpn(first, 1, 1, 1);
        vh_link_layout_parents(first);
      }
      task->layoutNestingLevel = 0;
      task->layoutFieldBefore = nullptr;
      vhsa_set_pointer(result, first);
      return kAnswerContinue;
    }
    case 3: case 7:  // trailing_errors: empty; layout_start
      if (rule == 7) {
        task->layoutNestingLevel = 1;
        task->layoutFieldBefore = task->layoutFieldsTail;
      }
      vhsa_set_none(result);
      return kAnswerContinue;
    case 4:
      return vhsa_error_rule(132, reportErrors, at, result);
    case 5: case 6:
      *result = *top;
      return kAnswerContinue;
    case 8: case 10: case 11:  // the item's field passes on
      *result = *top;
      return kAnswerContinue;
    case 9: {  // layout_item_list ',' layout_item: nothing follows a variable-length field
      auto* previous = vhsa_has_pointer(top - 2) ? anyPointerOf<FieldDefinition>(top - 2) : nullptr;
      *result = *top;
      if (previous != nullptr && isVariable(previous->layout.positionPart)) {
        return vhsa_fail(241, reportErrors, at);
      }
      return kAnswerContinue;
    }
    case 12: {  // group_start layout_item_list group_close repeat_option
      auto* group = vhsa_has_pointer(top - 3) ? anyPointerOf<FieldDefinition>(top - 3) : nullptr;
      task->layoutNestingLevel = std::max(task->layoutNestingLevel - 1, 1);
      vhsa_set_pointer(result, group);
      return group != nullptr ? closeLayoutGroup(group, top, at, reportErrors) : kAnswerContinue;
    }
    case 13: {  // group_start: layout_field_name '{'
      PositionPart* part = nullptr;
      vh_new_positional_position(&part);
      part->positional.dataType = 0;
      FieldDefinition* group = newLayoutField(task, part, top - 1, at - 1);
      ++task->layoutNestingLevel;
      vhsa_set_pointer(result, group);
      return kAnswerContinue;
    }
    case 14: vhsa_set_none(result); return kAnswerContinue;  // '}'
    case 15: return vhsa_error_rule(573, reportErrors, at, result);
    case 16: vhsa_set_none(result); return kAnswerContinue;  // repeat_option: empty
    case 17: *result = *top; return kAnswerContinue;         // REPEAT repeat_count
    case 18: return positive(top, 571, at, reportErrors, result);
    case 19: return vhsa_error_rule(235, reportErrors, at, result);
    case 20: {  // name type sequence encoding null repeat
      const ParserValue* type = top - 4;
      FieldDefinition* field = newLayoutField(task, typePartOf(type), top - 5, at - 5);
      vhsa_set_pointer(result, field);
      if (type->kind == kPhrasePointer) field->definitionState = 2;  // the type was in error
      return checkField(field, top - 3, at - 3, top - 2, at - 2, top - 1, at - 1, top, at,
                        reportErrors);
    }
    case 21: {  // FILLER filler_length filler_bits_option
      if ((top - 1)->kind != kPhraseCheckedCount) {
        vhsa_set_none(result);
        return kAnswerContinue;
      }
      const std::int32_t length = (top - 1)->first.integer;
      PositionPart* part = top->kind == kPhraseCode ? recordBitPart(length) : typePartOf(top - 1);
      FieldDefinition* field = newLayoutField(task, part, nullptr, at - 2);
      vhsa_set_pointer(result, field);
      return kAnswerContinue;
    }
    case 22: case 23: case 24: case 28: case 52:  // pass on
      *result = *top;
      return kAnswerContinue;
    case 25: return vhsa_answer_code(result, kNoType, 0);  // plain_layout_type: empty
    case 26:  // plain_layout_type: layout_type_keyword -- the type's own length
      if (top->kind != kFieldValueKey) {
        vhsa_set_none(result);
        return kAnswerContinue;
      }
      return vhfld_typed_part(top->first.integer, 0, true, kFieldValuePart, at, reportErrors,
                              result);
    case 27: {  // plain_layout_type: layout_length -- a character field of that length
      if (top->kind != kPhraseCheckedCount) {
        vhsa_set_none(result);
        return kAnswerContinue;
      }
      return vhfld_typed_part(2, top->first.integer, true, kFieldValuePart, at, reportErrors,
                              result);
    }
    case 29: case 30: case 31: {  // DATETIME date_mask [layout_length], layout_length DATETIME
      const ParserValue* mask = rule == 31 ? top : (rule == 29 ? top - 1 : top);
      const ParserValue* length = rule == 29 ? top : (rule == 31 ? top - 2 : nullptr);
      vhsa_set_none(result);
      if (mask->kind != kFieldValueMask) return kAnswerContinue;
      if (length != nullptr && length->kind != kPhraseCheckedCount) return kAnswerContinue;
      auto* record = static_cast<DateMaskRecord*>(mask->first.pointer);
      PositionPart* part = nullptr;
      vh_new_positional_position(&part);
      vh_new_date_format_value(&part->positional.dataType, &part->positional.formatSettings,
                               record, *reportErrors, at - (rule == 31 ? 2 : (rule == 29 ? 2 : 1)));
      part->positional.length =
          length != nullptr ? length->first.integer : vhdtlnc_longest_text_length(record->elements);
      result->kind = kFieldValuePart;
      result->first.pointer = part;
      return kAnswerContinue;
    }
    case 32: case 33: case 34: case 35: case 36:  // the date mask: fields.y rules 105-109
      return vhfld60(rule + 73, top, at, reportErrors, result, reader, "vhsardc");
    case 37: return positive(top, 119, at, reportErrors, result);  // filler_length
    case 38: return vhsa_error_rule(235, reportErrors, at, result);
    case 39: vhsa_set_none(result); return kAnswerContinue;       // no BITS
    case 40: return vhsa_answer_code(result, kPhraseCode, 1);     // BITS
    case 41:  // layout_field_name: WORD
      if (top->kind != kValueWord) {
        vhsa_set_none(result);
        return vhsa_fail(472, reportErrors, at);
      }
      *result = *top;
      return kAnswerContinue;
    case 42: return vhsa_error_rule(120, reportErrors, at, result);
    case 43: vhsa_set_none(result); return kAnswerContinue;  // no sequence
    case 44: *result = *top; return kAnswerContinue;
    case 45:  // collating_sequence: WORD -- the fields.y rule of the same form
      return vhfld60(115, top, at, reportErrors, result, reader, "vhsardc");
    case 46: return vhsa_answer_code(result, kFieldValueSequence, 1);  // ASCII
    case 47: return vhsa_answer_code(result, kFieldValueSequence, 3);  // FASCII
    case 48: return vhsa_answer_code(result, kFieldValueSequence, 2);  // EBCDIC
    case 49: return vhsa_answer_code(result, kFieldValueSequence, 4);  // FEBCDIC
    case 50: return vhsa_answer_code(result, kFieldValueSequence, 5);  // MULTINATIONAL
    case 51: return vhsa_error_rule(120, reportErrors, at, result);
    case 53: return vhsa_answer_code(result, kBitCount, 1);  // BITS
    case 54: case 55: {  // BITS count, count BITS: 1-65535 bits
      const ParserValue* count = rule == 54 ? top : top - 1;
      if (count->kind != kValueInteger || count->first.integer < 1 ||
          count->first.integer > 65535) {
        vhsa_set_none(result);
        return vhsa_fail(count->kind != kValueInteger ? 235 : 113, reportErrors, at - 1);
      }
      return vhsa_answer_code(result, kBitCount, count->first.integer);
    }
    case 56: *result = *top; return kAnswerContinue;  // bit_layout_count: NUMBER
    case 57: vhsa_set_none(result); return kAnswerContinue;  // no encoding
    case 58: *result = *top; return kAnswerContinue;
    case 79: case 80:  // an encoding written as a string, or missing
      return vhsa_error_rule(120, reportErrors, at, result);
    case 81: case 82: {  // sized_layout_type: type and length in either order
      const ParserValue* key = rule == 81 ? top - 1 : top;
      const ParserValue* length = rule == 81 ? top : top - 1;
      if (key->kind != kFieldValueKey || length->kind != kPhraseCheckedCount) {
        vhsa_set_none(result);
        return kAnswerContinue;
      }
      return vhfld_typed_part(key->first.integer, length->first.integer, true, kFieldValuePart,
                              at - 1, reportErrors, result);
    }
    default:
      break;
  }
  if (rule >= 59 && rule <= 78) {
    return vhsa_answer_code(result, kPhraseCode,
                            vhsa_encoding_of(kEncodingKeywordTokens[rule - 59]));
  }
  if (rule >= 83 && rule <= 92)
    return vhsa_answer_code(result, kFieldValueKey, kRecordLayoutTypeKeys[rule - 83]);
  if (rule >= 97 && rule <= 101)
    return vhsa_answer_code(result, kFieldValueKey, kLaterTypeKeys[rule - 97]);
  switch (rule) {
    case 93: case 94: case 95: case 96: case 102: case 103: case 104:
      // INTEGER and UINTEGER with their byte order: the fields.y rules 89-92, 94-96
      return vhfld60(rule <= 96 ? rule - 4 : rule - 8, top, at, reportErrors, result, reader,
                     "vhsardc");
    case 105: return positive(top, 119, at, reportErrors, result);  // layout_length
    case 106: vhsa_set_none(result); return kAnswerContinue;         // no null indication
    case 107: return vhsa_answer_code(result, kPhraseCode, 1);       // NOTNULLABLE
    case 108: return vhsa_answer_code(result, kPhraseCode, 2);       // NULLIFEMPTY
    case 109: return vhsa_answer_code(result, kPhraseCode, 8);       // NULLBYTEPREFIX
    default: return vhsa_answer_code(result, kPhraseCode, 16);       // 110 TASKSETTING
  }
}
