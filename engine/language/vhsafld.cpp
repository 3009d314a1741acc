// The /FIELDS statement; see vhsafld.h.
//
// The statement's own rules name and make the fields; the field sub-grammar below field_spec is
// vhfld60's. A field whose name or position part failed is not made and its name not entered.
#include "engine/language/vhsafld.h"

#include "engine/api/vherrframe.h"
#include "engine/api/vhsrcset.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/definitions/vhrnfld.h"
#include "engine/language/vhfld60.h"
#include "engine/language/vhsaval.h"
#include "engine/language/vhsymb.h"

namespace {

}  // namespace

// Builds layout fields of the task from reduced grammar phrases, both for named /FIELDS
// definitions and for fields written in place in report statements. The field sub-grammar delivers
// a position part as a kFieldValuePart phrase, and the definition rule combines it with the name
// phrase lying just below it on the value stack. Both routes append through this function, so
// named and unnamed fields share one list, in the order in which they are reduced. A refused name
// or spec arrives as a phrase of another kind, so no error flag is kept between the rules.
FieldDefinition* vhsafld_append_layout_field(TaskDefinition* task, PositionPart* part) {
  return vh_add_layout_field(&task->layoutFields, &task->layoutFieldsTail, part);
}

void vhsafld_inline_field_result(TaskDefinition* task, const ParserValue* spec,
                                 const SourceLocation* at, std::int32_t phraseKind,
                                 ParserValue* result) {
  // The phrase gets its kind before the spec is tested, so a faulty spec still gives a phrase of
  // phraseKind; its null first word is what tells the caller that there is no field.
  vhsa_set_code(result, phraseKind, 0);
  result->first.pointer = nullptr;
  result->second.integer = 1;
  if (spec->kind != kFieldValuePart) return;
  FieldDefinition* field =
      vhsafld_append_layout_field(task, static_cast<PositionPart*>(spec->first.pointer));
  field->nameLocation = vhsa_position(at);
  result->first.pointer = field;
}

int vhsafld(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void* reader, void*) {
  auto* task = static_cast<TaskDefinition*>(target);
  switch (rule) {
    case kFieldRuleStatement:  // fields_statement: field_list trailing_errors statement_end
      vhfld_hand_back_terminator(valueTop, locationTop);
      return kActionStop;
    case 2:  // trailing_errors: empty
    case 6:  // field_list: field_definition
    case 7:  // field_list: field_list ',' field_definition
      vhsa_set_none(result);
      return kAnswerContinue;
    case kFieldRuleTrailingError:  // trailing_errors: trailing_errors error
      vhfld_report(132, reportErrors, locationTop);
      vhsa_set_none(result);
      return kAnswerContinue;
    // The terminator token is passed up whole because the start rule hands this phrase, its
    // valueTop, back to the lexer.
    case 4:  // statement_end: STATEMENT_KEYWORD
    case 5:  // statement_end: END_OF_TEXT
      *result = *valueTop;
      return kAnswerContinue;
    case kFieldRuleDefinition: {  // field_definition: field_name field_spec
      const ParserValue& name = valueTop[-1];
      const ParserValue& spec = valueTop[0];
      vhsa_set_none(result);
      // Both kinds are tested before anything is made, so a bad half leaves neither a field in the
      // list nor a symbol entry.
      if (name.kind != kValueWord || spec.kind != kFieldValuePart) return kAnswerContinue;
      auto* part = static_cast<PositionPart*>(spec.first.pointer);
      FieldDefinition* field = vhsafld_append_layout_field(task, part);
      field->name.length = name.first.integer;
      // The field takes over the word's text pointer without copying here, so that text has to
      // live as long as the field does.
      field->name.data = const_cast<char*>(name.second.text);
      const SourceLocation* nameAt = locationTop - 1;
      field->nameLocation = vhfld_position(nameAt);
      std::int32_t level = part->level;
      // The level goes in through a local copy, which keeps part->level unchanged whatever the
      // call does with the pointer.
      SymbolEntry* entry = vhrnfld(name.second.text, nameAt, name.first.integer, &level, 0);
      entry->data = field;
      return kAnswerContinue;
    }
    case kFieldRuleName:  // field_name: WORD
      if (valueTop->kind != kValueWord) {
        vhsa_set_none(result);
        return vhfld_report(472, reportErrors, locationTop);
      }
      *result = *valueTop;
      return kAnswerContinue;
    case kFieldRuleNameError:  // field_name: error
      vhsa_set_none(result);
      return vhfld_report(120, reportErrors, locationTop);
    default:
      // The sub-grammar's rules already carry their fields.y numbers here, so they go on without
      // the offset that the report line grammars need.
      if (rule < kFieldRuleFirstSpec || rule > kFieldRuleLast) vhinterr("vhsafld", 20);
      return vhfld60(rule, valueTop, locationTop, reportErrors, result, reader, "vhsafld");
  }
}
