// The key statements; see vhsakey.h.
//
// A key is made by the empty key_options rule, after its field and before any option, so that the
// options find it as the last key of the current list; key_item then gives it its field. A field
// written in place becomes an unnamed layout field of the task.
#include "engine/language/vhsakey.h"

#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhinvoc.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/definitions/vhkeyset.h"
#include "engine/definitions/vhkeyspec.h"
#include "engine/language/vhfld60.h"
#include "engine/language/vhsafld.h"
#include "engine/language/vhsasel.h"
#include "engine/language/vhsaval.h"
#include "engine/language/vhsymref.h"

namespace {

// The keys grammar's copy of the field sub-grammar starts at this rule (fields.y's 11).
constexpr int kKeyRuleFirstSpec = 26;
constexpr int kKeyRuleLast = 133;
constexpr int kKeySpecOffset = kKeyRuleFirstSpec - kFieldRuleFirstSpec;

// Value kinds of a key's field: by name (a NameReference) or written in place (a FieldDefinition).
constexpr std::int32_t kKeyFieldName = 30;
constexpr std::int32_t kKeyFieldDefinition = 31;

// The last key of the current list; 1 in *taskKeys when the list is the task's own. A /KEYS
// statement appends many keys to one list, so the end found last is kept for the parse and the
// walk goes on from there instead of from the head.
KeyDefinition* lastKey(TaskDefinition* task, int* taskKeys) {
  KeyDefinition* key = nullptr;
  *taskKeys = vh_last_key_kept(task, &vhctx()->statementListEnds.keys, &key);
  return key;
}

// Appends a key to the current list, keeping its end for the parse.
void appendKey(TaskDefinition* task, KeyDefinition* key) {
  vh_append_key_kept(task, key, &vhctx()->statementListEnds.keys);
}

// A direction or a date part for the last key of the current list.
int keyOption(TaskDefinition* task, bool direction, int code, const SourceLocation* location,
              int* reportErrors) {
  int taskKeys = 0;
  KeyDefinition* key = lastKey(task, &taskKeys);
  if (key == nullptr) return kAnswerContinue;
  if (direction) {
    if (key->order != 0) return vhfld_report(87, reportErrors, location);
    vhkey_set_order(key, code);
    return kAnswerContinue;
  }
  if (taskKeys == 0) return vhfld_report(1859, reportErrors, location);
  if (key->datePart != 0) return vhfld_report(87, reportErrors, location);
  vhkey_set_date_part(key, code);
  return kAnswerContinue;
}

}  // namespace

int vhsakey(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void* reader, void*) {
  auto* task = static_cast<TaskDefinition*>(target);
  switch (rule) {
    case 1:  // keys_statement: key_list trailing_errors statement_end
      vhfld_hand_back_terminator(valueTop, locationTop);
      return kActionStop;
    case 2: case 3: case 4: case 5:
      return vhsa_frame_rule(3, rule, valueTop, locationTop, reportErrors, result);
    case 6:  // key_list: key_item
    case 7:  // key_list: key_list ',' key_item
      vhsa_set_none(result);
      return kAnswerContinue;
    case 8: {  // key_item: key_field key_options
      int taskKeys = 0;
      KeyDefinition* key = lastKey(task, &taskKeys);
      const ParserValue& field = valueTop[-1];
      if (key != nullptr) {
        key->location = vhfld_position(locationTop - 1);
        if (field.kind == kKeyFieldName) {
          vh_key_set_value(key, field.first.pointer);
        } else if (field.kind == kKeyFieldDefinition) {
          vh_key_set_field(key, field.first.pointer);
        }
      }
      vhsa_set_none(result);
      return kAnswerContinue;
    }
    case 9:  // key_field: key_field_name
      *result = *valueTop;
      return kAnswerContinue;
    case 10: {  // key_field: field_spec
      vhsa_set_none(result);
      if (valueTop->kind != kFieldValuePart) return kAnswerContinue;
      FieldDefinition* field =
          vhsafld_append_layout_field(task, static_cast<PositionPart*>(valueTop->first.pointer));
      field->nameLocation = vhfld_position(locationTop);
      result->kind = kKeyFieldDefinition;
      result->first.pointer = field;
      return kAnswerContinue;
    }
    case 11:  // key_field: error
      vhsa_set_none(result);
      return vhfld_report(120, reportErrors, locationTop);
    case 12: {  // key_options: empty -- the key itself
      KeyDefinition* key = nullptr;
      vh_new_key(&key);
      appendKey(task, key);
      vhsa_set_none(result);
      return kAnswerContinue;
    }
    case 13:  // key_options: key_options key_option
    case 14:  // key_option: key_direction
    case 15:  // key_option: key_date_period
      vhsa_set_none(result);
      return kAnswerContinue;
    case 16:  // key_option: error
      vhsa_set_none(result);
      return vhfld_report(1875, reportErrors, locationTop);
    case 17: {  // key_field_name: WORD
      NameReference* name = vhsymref_from_operand(valueTop);
      if (name == nullptr) {
        vhsa_set_none(result);
        return kAnswerContinue;
      }
      result->kind = kKeyFieldName;
      result->first.pointer = name;
      return kAnswerContinue;
    }
    case 18: case 19:  // key_direction: ASCENDING / DESCENDING
      vhsa_set_none(result);
      return keyOption(task, true, rule - 17, locationTop, reportErrors);
    case 20: case 21: case 22: case 23: case 24: case 25:  // key_date_period: BYYEAR ... BYSECOND
      vhsa_set_none(result);
      return keyOption(task, false, rule - 19, locationTop, reportErrors);
    default:
      if (rule < kKeyRuleFirstSpec || rule > kKeyRuleLast) vhinterr("vhsakey", 1);
      return vhfld60(rule - kKeySpecOffset, valueTop, locationTop, reportErrors, result, reader,
                     "vhsakey");
  }
}

int vhsakpb(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void*, void*) {
  auto* task = static_cast<TaskDefinition*>(target);
  return vhsa_pad_statement(rule, valueTop, locationTop, reportErrors, result, &task->padKeyByte,
                            &task->padKeyGiven, "vhsakpb");
}

int vhsacks(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void*, void*) {
  auto* task = static_cast<TaskDefinition*>(target);
  switch (rule) {
    case 1:  // checksequence_statement: sequence_target trailing_errors statement_end
      vhfld_hand_back_terminator(valueTop, locationTop);
      return kActionStop;
    case 2:  // sequence_target: empty
    case 3:  // sequence_target: KW_OUTPUT
      task->checkSequence = rule == 2 ? 1 : 2;
      vhsa_set_none(result);
      return kAnswerContinue;
    case 4: case 5: case 6: case 7:
      return vhsa_frame_rule(5, rule, valueTop, locationTop, reportErrors, result);
    default:
      vhinterr("vhsacks", 1);
  }
}
