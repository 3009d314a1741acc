// The join statements; see vhsajnk.h.
//
// While /JOINKEYS is parsed its fields form a ring (each new field linked behind the last, the
// last linked to the first); the phrase's value is the last field. The side is made when the
// field list is complete and the ring is opened into the side's list.
#include "engine/language/vhsajnk.h"

#include "engine/api/vherrframe.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/InputDataStreamOptionHandler.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhjoinrec.h"
#include "engine/language/vhfld60.h"
#include "engine/language/vhsafld.h"
#include "engine/language/vhsasel.h"
#include "engine/language/vhsaval.h"
#include "engine/language/vhsymref.h"

namespace {

constexpr int kMsgConflict = 88;         // PDPQL
constexpr int kMsgInvalidName = 120;     // PNMIV
constexpr int kJoinMsgUnexpectedToken = 132;  // PUPAR

// The joinkeys grammar's copy of the field sub-grammar starts at this rule (fields.y's 11).
constexpr int kJoinRuleFirstSpec = 16;
constexpr int kJoinRuleLast = kJoinRuleFirstSpec + (kFieldRuleLast - kFieldRuleFirstSpec);
constexpr int kJoinSpecOffset = kJoinRuleFirstSpec - kFieldRuleFirstSpec;

// Value kinds of the phrases: a JoinField (a field, or the last field of the ring) and a side.
constexpr std::int32_t kJoinFieldValue = 32;
constexpr std::int32_t kJoinSideValue = 33;

void setField(ParserValue* result, JoinField* field) {
  vhsa_set_none(result);
  result->kind = kJoinFieldValue;
  result->first.pointer = field;
}

JoinField* joinFieldOf(const ParserValue& value) {
  return value.kind == kJoinFieldValue ? static_cast<JoinField*>(value.first.pointer) : nullptr;
}

JoinField* newJoinField(void* reference, int32_t referenceKind) {
  JoinField* field = nullptr;
  vh_new_join_field(&field);
  field->field = reference;
  field->referenceKind = referenceKind;
  return field;
}

// A flag of /JOIN that may be set once: the second setting is reported (88) as an error.
int setOnce(int32_t* flag, TextPosition* where, const SourceLocation* location,
            int* reportErrors) {
  if (*flag != 0) return vhfld_report(kMsgConflict, reportErrors, location);
  *flag = 1;
  *where = vhfld_position(location);
  return kAnswerContinue;
}

}  // namespace

int vhsajnk(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void* reader, void*) {
  auto* task = static_cast<TaskDefinition*>(target);
  switch (rule) {
    case 1:  // joinkeys_statement: join_key_spec trailing_errors statement_end
      vhfld_hand_back_terminator(valueTop, locationTop);
      return kActionStop;
    case 2: case 3: case 4: case 5:
      return vhsa_frame_rule(3, rule, valueTop, locationTop, reportErrors, result);
    case 6:  // join_key_spec: join_field_list
      vhsa_set_none(result);
      return kAnswerContinue;
    case 7: {  // join_key_spec: SORTED join_field_list
      JoinSide* side = task->joinSidesTail;
      if (side != nullptr) {
        side->sorted = 1;
        side->sortedLocation = vhfld_position(locationTop - 1);
      }
      vhsa_set_none(result);
      return kAnswerContinue;
    }
    case 8: {  // join_field_list: join_field_ring -- the side is made
      double dataSize = 0;
      // The side's sources selected the holder of data-stream options; a source made without a
      // statement (by the call interface) may not have.
      if (task->dataStreamOptions == nullptr) vh_select_data_stream_options(task);
      JoinSide* side = vh_close_join_side(task, &dataSize);
      if (JoinField* last = joinFieldOf(*valueTop)) {
        side->firstJoinField = last->next;
        side->lastJoinField = last;
        last->next = nullptr;
      }
      task->inputList.hideFromSetSource = 0;
      vhsa_set_none(result);
      return kAnswerContinue;
    }
    case 9: {  // join_field_ring: join_field
      JoinField* field = joinFieldOf(*valueTop);
      if (field != nullptr) field->next = field;
      *result = *valueTop;
      return kAnswerContinue;
    }
    case 10: {  // join_field_ring: join_field_ring ',' join_field
      JoinField* last = joinFieldOf(valueTop[-2]);
      JoinField* field = joinFieldOf(*valueTop);
      if (field == nullptr) {
        *result = valueTop[-2];
        return kAnswerContinue;
      }
      if (last == nullptr) {
        field->next = field;
      } else {
        field->next = last->next;
        last->next = field;
      }
      setField(result, field);
      return kAnswerContinue;
    }
    case 11:  // join_field: join_field_name
      if (JoinField* field = joinFieldOf(*valueTop)) field->location = vhfld_position(locationTop);
      *result = *valueTop;
      return kAnswerContinue;
    case 12: {  // join_field_name: WORD
      NameReference* name = vhsymref_from_operand(valueTop);
      if (name == nullptr) {
        vhsa_set_none(result);
        return kAnswerContinue;
      }
      setField(result, newJoinField(name, 2));
      return kAnswerContinue;
    }
    case 13: {  // join_field_name: field_spec
      vhsa_set_none(result);
      if (valueTop->kind != kFieldValuePart) return kAnswerContinue;
      FieldDefinition* field =
          vhsafld_append_layout_field(task, static_cast<PositionPart*>(valueTop->first.pointer));
      field->nameLocation = vhfld_position(locationTop);
      setField(result, newJoinField(field, 1));
      return kAnswerContinue;
    }
    case 14: {  // join_field_name: SORTED -- a field of that name, as written
      NameReference* name = nullptr;
      vhsymref_new(&name, valueTop->first.integer, valueTop->second.text);
      setField(result, newJoinField(name, 2));
      return kAnswerContinue;
    }
    case 15:  // join_field_name: error
      vhsa_set_none(result);
      return vhfld_report(kMsgInvalidName, reportErrors, locationTop);
    default:
      if (rule < kJoinRuleFirstSpec || rule > kJoinRuleLast) vhinterr("vhsajnk", 1);
      return vhfld60(rule - kJoinSpecOffset, valueTop, locationTop, reportErrors, result, reader,
                     "vhsajnk");
  }
}

int vhsajno(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void*, void*) {
  auto* task = static_cast<TaskDefinition*>(target);
  JoinSpec* spec = task->joinSpec;
  if (spec == nullptr) vhinterr("vhsajno", 2);
  switch (rule) {
    case 1:  // join_statement: join_items statement_end
      vhfld_hand_back_terminator(valueTop, locationTop);
      return kActionStop;
    case 2: case 3: case 4: case 7: case 8: case 9:
    case 10: vhsa_set_none(result); return kAnswerContinue;
    case 5:   // join_item: error
    case 13:  // side_item: error
      vhsa_set_none(result);
      return vhfld_report(kJoinMsgUnexpectedToken, reportErrors, locationTop);
    case 6:  // unpaired_keyword: UNPAIRED
      vhsa_set_none(result);
      return setOnce(&spec->unpaired, &spec->unpairedLocation, locationTop, reportErrors);
    case 11: {  // side_item: side -- appended even when named before
      vhsa_set_none(result);
      UnpairedSide* node = nullptr;
      vh_new_unpaired_side(&node);
      node->side = valueTop->first.integer;
      node->location = vhfld_position(locationTop);
      bool named = false;
      for (UnpairedSide* s = spec->unpairedSides; s != nullptr; s = s->next)
        if (s->side == node->side) named = true;
      if (spec->unpairedSidesTail == nullptr)
        spec->unpairedSides = node;
      else
        spec->unpairedSidesTail->next = node;
      spec->unpairedSidesTail = node;
      return named ? vhfld_report(kMsgConflict, reportErrors, locationTop) : kAnswerContinue;
    }
    case 12:  // side_item: ONLY
      vhsa_set_none(result);
      return setOnce(&spec->only, &spec->onlyLocation, locationTop, reportErrors);
    case 14: case 15: case 16: case 17:  // side: SIDE1 / LEFTSIDE / SIDE2 / RIGHTSIDE
      vhsa_set_none(result);
      result->kind = kJoinSideValue;
      result->first.integer = rule <= 15 ? 1 : 2;
      return kAnswerContinue;
    case 18: case 19:  // statement_end
      *result = *valueTop;
      return kAnswerContinue;
    default:
      vhinterr("vhsajno", 1);
  }
}
