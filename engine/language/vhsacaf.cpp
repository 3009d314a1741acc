// The statements /DERIVEDFIELD and /CONVERTEDFIELD; see vhsacaf.h. Rule numbers are those of
// grammars/derived_and_converted_fields.y: rules 95-136 are the shared value productions of
// vhsaexp, rules 137-171 the field sub-grammar's numeric types, slash, date mask and collating
// sequence, run by vhfld60 under their numbers in fields.y.
#include "engine/language/vhsacaf.h"

#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/language/vhsymref.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhcndopnd.h"
#include "engine/conversions/vhcvtyln.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/definitions/vhfldtyp.h"
#include "engine/definitions/vhrnfld.h"
#include "engine/language/vhdte.h"
#include "engine/language/vhedt.h"
#include "engine/language/vhfld60.h"
#include "engine/language/vhsaexp.h"
#include "engine/language/vhsaval.h"
#include "engine/language/vhscan.h"
#include "engine/language/vhsymb.h"
#include "engine/conversions/vhdatefmt.h"

namespace {

// These bounds follow the rule numbers of the grammar file. When a production is added or removed
// there, they have to move together with kValueRules, the offsets in fieldsRule and the case
// labels of vhsacaf, because nothing but the table size is checked at build time.
constexpr int kFirstValueRule = 95;
constexpr int kLastValueRule = 136;
constexpr int kFirstFieldRule = 137;
constexpr int kDerivedFieldLastRule = 171;
// The field sub-grammar's rules under their numbers in fields.y: numeric_type, byte_order_option
// and big_endian (ours 137-155, there 78-96), slash (ours 156-157, there 100-101), then
// date_mask and collating_sequence (ours 158-171, there 105-118).
int fieldsRule(int rule) {
  // Each of our three runs is contiguous, but fields.y has gaps between them (97-99 and 102-104),
  // hence three offsets. For example 137 becomes 78, 155 becomes 96, 156 becomes 100, 158 becomes
  // 105 and 171 becomes 118.
  if (rule <= 155) return rule - 59;
  return rule <= 157 ? rule - 56 : rule - 53;
}

// The Key constants are data-type keys, which vh_field_type_code turns into a type code and its
// settings. kTypeBit is already a type code and is stored in a field directly, so the two kinds of
// number must not be mixed.
constexpr int kDerivedFieldKeyCharacter = 2;
constexpr int kDerivedFieldKeyEditedNumeric = 5;
constexpr int kDerivedFieldKeyLargeObject = 10;
constexpr int32_t kTypeBit = 19;

using R = ExpressionRule;
// The shared productions of rules 95-136, in rule order.
constexpr ExpressionRule kValueRules[] = {
    R::kPassOn, R::kAdd, R::kSubtract,                                   // 95-97 expression
    R::kPassOn, R::kMultiply, R::kDivide,                                // 98-100 term
    R::kField, R::kSideField, R::kNumber, R::kString, R::kRepeatedString,   // 101-105 factor
    R::kBits, R::kRepeatedBits, R::kNull, R::kPassOn, R::kUnaryPlus,     // 106-110
    R::kUnaryMinus, R::kParenthesized, R::kFactorError,                  // 111-113
    R::kPassOn, R::kNothing,                                             // 114 repeat_count, 115
    R::kFunctionCall,                                                    // 116
    R::kWordReference, R::kKeywordReference, R::kKeywordReference,       // 117-119
    R::kKeywordReference, R::kKeywordReference,                          // 120 121
    R::kSide1, R::kSide1, R::kSide2, R::kSide2,                          // 122-125 side
    R::kPassOn, R::kKeywordReference, R::kKeywordReference,              // 126-128 function_name
    R::kNothing, R::kOpenError, R::kNothing, R::kCloseError,             // 129-132
    R::kNoArguments, R::kPassOn, R::kFirstArgument, R::kNextArgument,    // 133-136
};
// The table is indexed by rule minus 95, so it needs exactly 42 entries. The check catches a
// missing or extra entry but not two that are swapped; the order must still be compared with the
// grammar.
static_assert(sizeof kValueRules / sizeof kValueRules[0] == kLastValueRule - kFirstValueRule + 1);

FieldDefinition* newValueField() {
  FieldDefinition* field = nullptr;
  vh_new_value_field(&field);
  return field;
}

// A new field of a data-type key with a length phrase checked against the type. A length in
// error (no value) only marks the definition in error; a length outside the type's limits is
// reported at the phrase (113) and answers 3.
int typedField(int key, const ParserValue* length, const SourceLocation* phrase,
               const int* reportErrors, ParserValue* result) {
  // The field goes into the result before anything is checked, so the error paths below still hand
  // a record to the enclosing rule, which can name it and add it to the task with its error state.
  FieldDefinition* field = newValueField();
  vhsa_set_pointer(result, field);
  // A length phrase without a checked count comes from a rule that found the number in error. The
  // field is only marked and parsing goes on, so no further message is issued here.
  if (length != nullptr && length->kind != kPhraseCheckedCount) {
    field->definitionState = 2;
    return kAnswerContinue;
  }
  int32_t type = 0;
  void* settings = nullptr;
  vh_field_type_code(key, &type, &settings);
  // The length is passed by address and the field takes the variable's value after the call, not
  // the number as written. 42 is the success status; with any other status the type, settings and
  // length of the field are left unset here.
  int32_t checked = length != nullptr ? length->first.integer : 0;
  if (vh_check_type_length(type, &checked) != 42) {
    field->definitionState = 2;
    vhsa_report(113, reportErrors, phrase);
    return kAnswerError;
  }
  field->value.dataType = type;
  field->value.formatSettings = settings;
  field->value.length = checked;
  field->value.lengthGiven = 1;
  return kAnswerContinue;
}

// A bit result: the length as a bit length of 1-65535; on failure 113, length 1 and answer 3.
int bitField(const ParserValue* length, const SourceLocation* phrase, const int* reportErrors,
             ParserValue* result) {
  // Type and length 1 are stored before the checks, so a field in error still has a bit type with
  // a length in range. A written length of 70000, for example, is reported as 113 and leaves
  // length 1, and lengthGiven is not set here.
  FieldDefinition* field = newValueField();
  vhsa_set_pointer(result, field);
  field->value.dataType = kTypeBit;
  field->value.length = 1;
  if (length->kind != kPhraseCheckedCount) {
    field->definitionState = 2;
    return kAnswerContinue;
  }
  if (length->first.integer < 1 || length->first.integer > 65535) {
    field->definitionState = 2;
    vhsa_report(113, reportErrors, phrase);
    return kAnswerError;
  }
  field->value.length = length->first.integer;
  field->value.lengthGiven = 1;
  return kAnswerContinue;
}

// Does nothing when no handling was written, since the empty option gives a phrase of another
// kind. Otherwise it takes over the field's derivation with kind 1, so it must not be used on a
// field whose derivation already holds an extraction or a substring range.
void setLengthHandling(FieldDefinition* field, const ParserValue* handling,
                       const SourceLocation* at) {
  if (field == nullptr || handling->kind != kPhraseCode) return;
  field->value.derivationKind = 1;
  // With derivation kind 1 the argument is the code itself carried in the pointer, 1 for
  // COMPRESSED and 2 for TRUNCATE. It must be converted back to an integer and never dereferenced;
  // kinds 5 and 7 store real record addresses in the same member.
  field->value.derivationArgument =
      reinterpret_cast<void*>(static_cast<intptr_t>(handling->first.integer));
  field->value.derivationLocation = vhsa_position(at);
}

// A sequence arrives either as a number or as a reference by name, and only the latter sets
// collationKind to 2. Any other phrase, such as an option that was not written, returns before the
// location is stored, so the field stays as it was.
void setCollation(FieldDefinition* field, const ParserValue* sequence, const SourceLocation* at) {
  if (field == nullptr) return;
  auto& v = field->value;
  if (sequence->kind == kFieldValueSequence) {
    v.collationNumber = sequence->first.integer;
  } else if (sequence->kind == kFieldValueSequenceName) {
    v.collatingSequence = sequence->first.pointer;
    v.collationKind = 2;
  } else {
    return;
  }
  v.collationLocation = vhsa_position(at);
}

// VIEWAS: a data-type key, or a parsed date mask made a date format (976 when unsupported).
int setViewType(FieldDefinition* field, const ParserValue* view, const SourceLocation* at,
                int* reportErrors) {
  // A view phrase that is neither a key nor a mask, which is what the empty option gives, leaves
  // the field's type untouched. The type and settings are written straight into the field, so a
  // later call would replace a type set earlier.
  if (field == nullptr) return kAnswerContinue;
  if (view->kind == kFieldValueKey) {
    vh_field_type_code(view->first.integer, &field->value.dataType, &field->value.formatSettings);
  } else if (view->kind == kFieldValueMask) {
    auto* mask = static_cast<DateMaskRecord*>(view->first.pointer);
    // A result of 0 means that no date format could be made from the mask. The field is then
    // marked in error and the error answer goes back to the caller, which still has to put the
    // field into its own result.
    if (vh_new_date_format_value(&field->value.dataType, &field->value.formatSettings, mask,
                                 *reportErrors, at) == 0) {
      field->definitionState = 2;
      return kAnswerError;
    }
  }
  return kAnswerContinue;
}

// The range of SUBSTRING: start and length (0 when not written).
int substringRange(const ParserValue* start, const ParserValue* length, ParserValue* result) {
  // Both bounds must have passed their own checks. If either did not, there is no range at all,
  // and rule 35 then builds the field without a substring derivation instead of using half a
  // range.
  if (start->kind != kPhraseCheckedCount ||
      (length != nullptr && length->kind != kPhraseCheckedCount)) {
    vhsa_set_none(result);
    return kAnswerContinue;
  }
  auto* range = static_cast<SubstringRange*>(vhgtmps(sizeof(SubstringRange)));
  range->start = start->first.integer;
  range->length = length != nullptr ? length->first.integer : 0;
  return vhsa_answer_pointer(result, range);
}

// The extraction of EXTRACT: its regular expression and the elements of its format string (a
// parameter number 1-9, or a literal part by its length).
int extraction(const ParserValue* literal, const ParserValue* format, const SourceLocation* at,
               ParserValue* result) {
  // A format of kind kValueNone means a format string that was rejected by rule 57, and the whole
  // extraction is dropped. A format that was not written comes from rule 56 as a keyword phrase,
  // so it passes this test and gives an extraction with an empty element list.
  auto* expression = vhsa_record_of<RegexOperand>(literal);
  if (expression == nullptr || format->kind == kValueNone) {
    vhsa_set_none(result);
    return kAnswerContinue;
  }
  auto* subfields = static_cast<SubfieldFormat*>(vhgtmps(sizeof(SubfieldFormat)));
  subfields->expression = expression;
  subfields->location = vhsa_position(at);
  SubfieldElement* last = nullptr;
  if (format->kind == kValueString) {
    // The scanner's segments are turned into elements in the same order. A literal of three
    // characters followed by parameter 2 gives an element of kind 0 with number 3 and its text,
    // then one of kind 1 with number 2.
    for (auto* segment = static_cast<const StringSegment*>(format->third); segment != nullptr;
         segment = segment->next) {
      auto* element = static_cast<SubfieldElement*>(vhgtmps(sizeof(SubfieldElement)));
      element->kind = segment->kind == 1 ? 1 : 0;
      // The segment's length member serves two purposes: for a literal it is the count of
      // characters, for a parameter it is the parameter number. The element keeps that double
      // meaning, so number can only be read together with kind.
      element->number = segment->length;
      if (element->kind == 0 && segment->text != nullptr && segment->length > 0) {
        // The literal parts outlive the scanner's text: the extraction assembles them per record.
        auto* text = static_cast<char*>(vhgtmps(segment->length));
        // Exactly the segment's length is allocated and copied, with no closing NUL. Readers of
        // the element must take the length from number and not treat text as a C string.
        std::memcpy(text, segment->text, static_cast<size_t>(segment->length));
        element->text = text;
      }
      if (last == nullptr) subfields->elements = element;
      else last->next = element;
      last = element;
    }
  }
  vhsa_set_pointer(result, subfields);
  result->second.pointer = nullptr;
  return kAnswerContinue;
}

// Appends at the tail, so the list keeps the order in which the definitions were completed. Head
// and tail have to change together: an empty tail is taken to mean an empty list.
void appendValueField(TaskDefinition* task, FieldDefinition* field) {
  if (task->valueFieldsTail == nullptr) task->valueFields = field;
  else task->valueFieldsTail->value.nextValueField = field;
  task->valueFieldsTail = field;
}

}  // namespace

// The rule is offered in turn to the frame rules, the shared value productions and the field
// sub-grammar; what remains is handled by the switch. top and at point to the value and location
// of the production's last symbol, and top - n and at - n to the symbol n places before it. An
// index that is off by one therefore reads a neighbouring phrase.
int vhsacaf(void* target, int rule, ParserValue* top, SourceLocation* at, int* reportErrors,
            ParserValue* result, void* reader, void*) {
  auto* task = static_cast<TaskDefinition*>(target);
  if (rule < 1 || rule > kDerivedFieldLastRule) vhinterr("vhsacaf", 20);
  int answer = kAnswerContinue;
  // This call has to come before the switch. Rules 1-5 have no case of their own, so any of them
  // that was not taken here would reach the default branch and be handled as rule 94.
  if (vhsa_frame_rule(rule, top, at, reportErrors, result, &answer)) return answer;
  if (rule >= kFirstValueRule && rule <= kLastValueRule) {
    return vhsa_expression(kValueRules[rule - kFirstValueRule], top, at, reportErrors, result);
  }
  if (rule >= kFirstFieldRule) {
    // Rule 152 would map to rule 93 of fields.y, but it is answered here with this statement's own
    // message, so the test must stay ahead of the call to vhfld60.
    if (rule == 152) {  // numeric_type: big_endian error
      return vhsa_error_rule(961, reportErrors, at, result);
    }
    return vhfld60(fieldsRule(rule), top, at, reportErrors, result, reader, "vhsacaf");
  }
  switch (rule) {
    // The last step of a definition: the field built by the derivation gets its name, its symbol
    // entry and its place in the task's list. Without a field nothing is entered. With a field but
    // no usable name, it is marked in error and still appended, but no symbol leads to it.
    case 6: {  // derived_field_definition: derived_field_name derivation
      vhsa_set_none(result);
      FieldDefinition* field = vhsa_record_of<FieldDefinition>(top);
      if (field == nullptr) return kAnswerContinue;
      const ParserValue* name = top - 1;
      if (name->kind == kValueWord) {
        field->name.length = vhsa_length(name);
        field->name.data = const_cast<char*>(vhsa_text(name));
        field->nameLocation = vhsa_position(at - 1);
        std::int32_t level = 1;
        // The name is entered first and the entry is then pointed at the field, which is how a
        // later lookup of the name arrives at this definition.
        SymbolEntry* entry = vhrnfld(vhsa_text(name), at - 1, vhsa_length(name), &level, 0);
        entry->data = field;
      } else {
        field->definitionState = 2;
      }
      appendValueField(task, field);
      return kAnswerContinue;
    }
    case 7:  // derived_field_name: WORD
      return vhsa_simple_name(top, at, reportErrors, result);
    case 8:
      return vhsa_error_rule(120, reportErrors, at, result);
    // The record comes from the type option, and the expression is attached to it. If that option
    // gave no field, for example because rule 77 had no type key, the expression is dropped, null
    // is passed on and rule 6 defines nothing.
    case 9: {  // derivation: value_expression result_type_option
      FieldDefinition* field = vhsa_record_of<FieldDefinition>(top);
      if (field != nullptr) field->value.value = vhsa_record_of<ValueSpec>(top - 1);
      return vhsa_answer_pointer(result, field);
    }
    case 10: case 11: {  // RECORDNUMBER / PAGENUMBER special_value_type
      FieldDefinition* field = vhsa_record_of<FieldDefinition>(top);
      // The value needs no operand; its kind alone, 5 for RECORDNUMBER and 4 for PAGENUMBER, tells
      // what it stands for.
      if (field != nullptr) field->value.value = vhsa_new_value(rule == 10 ? 5 : 4, nullptr);
      return vhsa_answer_pointer(result, field);
    }
    // The current date is expressed as a constant operand of kind 7 inside an ordinary value of
    // kind 1. Its location is that of the TODAY keyword, while the mask part has already supplied
    // the field itself.
    case 12: {  // TODAY today_mask
      FieldDefinition* field = vhsa_record_of<FieldDefinition>(top);
      if (field != nullptr) {
        ConditionOperand* today = nullptr;
        vh_new_condition_operand(&today);
        today->constantKind = 7;
        today->location = vhsa_position(at - 1);
        field->value.value = vhsa_new_value(1, today);
      }
      return vhsa_answer_pointer(result, field);
    }
    case 13: case 16: case 22: case 23: case 24: case 25: case 26: case 27:  // pass on
      *result = *top;
      return kAnswerContinue;
    // Rule 15 leaves a bare choice record, and only here is it completed and wrapped as a value of
    // kind 3. In IF a THEN x ELSE IF b THEN y ELSE z the inner choice is wrapped first and then
    // becomes whenFalse of the outer one.
    case 14: {  // value_expression: choice else_keyword value_expression
      auto* choice = vhsa_record_of<ConditionalValue>(top - 2);
      if (choice == nullptr) return vhsa_answer_pointer(result, nullptr);
      choice->whenFalse = vhsa_record_of<ValueSpec>(top);
      return vhsa_answer_pointer(result, vhsa_new_value(3, choice));
    }
    case 15: {  // choice: IF condition_name then_keyword value_expression
      ConditionalValue* choice = nullptr;
      vh_new_derived_field_part(&choice);
      const ParserValue* name = top - 2;
      // The condition is kept as a name reference and is not looked up here. When the name phrase
      // is in error no reference is stored, but the locations and the true branch still are.
      if (name->kind == kValueWord) choice->condition = vhsymref_from_operand(name);
      choice->nameLocation = vhsa_position(at - 2);
      choice->conditionLocation = vhsa_position(at - 1);
      choice->whenTrue = vhsa_record_of<ValueSpec>(top);
      return vhsa_answer_pointer(result, choice);
    }
    case 17: case 19:  // THEN, ELSE
      vhsa_set_none(result);
      return kAnswerContinue;
    case 18: return vhsa_error_rule(239, reportErrors, at, result);
    case 20: return vhsa_error_rule(233, reportErrors, at, result);
    // An omitted type must still produce a record, because rule 9 hangs the expression on it and
    // rule 6 adds it to the task.
    case 21:  // result_type_option: empty -- a value field without a type
      return vhsa_answer_pointer(result, newValueField());
    case 28: {  // character_length_spec length_handling
      auto* field = vhsa_record_of<FieldDefinition>(top - 1);
      setLengthHandling(field, top, at);
      return vhsa_answer_pointer(result, field);
    }
    case 29: {  // character_length_spec collating_sequence
      auto* field = vhsa_record_of<FieldDefinition>(top - 1);
      setCollation(field, top, at);
      return vhsa_answer_pointer(result, field);
    }
    // Here the last symbol is the collating sequence and the handling stands one before it, so
    // each helper gets the value and location of its own symbol.
    case 30: {  // character_length_spec length_handling collating_sequence
      auto* field = vhsa_record_of<FieldDefinition>(top - 2);
      setLengthHandling(field, top - 1, at - 1);
      setCollation(field, top, at);
      return vhsa_answer_pointer(result, field);
    }
    case 31: {  // collating_sequence
      FieldDefinition* field = newValueField();
      setCollation(field, top, at);
      return vhsa_answer_pointer(result, field);
    }
    case 32: {  // length_handling collating_sequence
      FieldDefinition* field = newValueField();
      setLengthHandling(field, top - 1, at - 1);
      setCollation(field, top, at);
      return vhsa_answer_pointer(result, field);
    }
    case 33: {  // length_handling
      FieldDefinition* field = newValueField();
      setLengthHandling(field, top, at);
      return vhsa_answer_pointer(result, field);
    }
    case 34: {  // extraction view_type_option length_handling_option collating_sequence_option
      FieldDefinition* field = newValueField();
      if (auto* subfields = vhsa_record_of<SubfieldFormat>(top - 3); subfields != nullptr) {
        field->value.derivationKind = 5;
        field->value.derivationArgument = subfields;
        field->value.derivationLocation = subfields->location;
        // The handling goes into the extraction record and not through setLengthHandling, which
        // would overwrite derivation kind 5 and its argument with kind 1 and a code.
        if ((top - 1)->kind == kPhraseCode) subfields->lengthHandling = (top - 1)->first.integer;
      }
      setCollation(field, top, at);
      // The answer is kept until the field is in the result. Even when the view mask is refused,
      // the parser gets both the error answer and the marked field.
      const int viewAnswer = setViewType(field, top - 2, at - 2, reportErrors);
      vhsa_set_pointer(result, field);
      return viewAnswer;
    }
    // Built like rule 34, with derivation kind 7 and the range as argument. A range in error
    // leaves the derivation unset, while collation and view type are still applied.
    case 35: {  // substring view_type_option collating_sequence_option
      FieldDefinition* field = newValueField();
      if (auto* range = vhsa_record_of<SubstringRange>(top - 2); range != nullptr) {
        field->value.derivationKind = 7;
        field->value.derivationArgument = range;
        field->value.derivationLocation = vhsa_position(at - 2);
      }
      setCollation(field, top, at);
      const int viewAnswer = setViewType(field, top - 1, at - 1, reportErrors);
      vhsa_set_pointer(result, field);
      return viewAnswer;
    }
    // The symbols are four, so at - 2 is the EXTRACT keyword, and that position becomes the
    // location of the extraction.
    case 36:  // extraction: regex_expected EXTRACT regex_literal format_string_option
      return extraction(top - 1, top, at - 2, result);
    case 37: {  // substring: SUBSTRING substring_range -- located at SUBSTRING
      *result = *top;
      return kAnswerContinue;
    }
    case 38: return substringRange(top, nullptr, result);
    case 39: return substringRange(top - 1, top, result);
    case 40: return vhsa_error_rule(132, reportErrors, at, result);
    // These forms differ in where the length stands: it is the last symbol in rules 43 and 45 and
    // the one before it in rule 44. An unsuitable length is reported at the preceding symbol for
    // 43 and 44, and at the last one for 45.
    case 41: return vhsa_checked_count(top, 1, 128, at, reportErrors, result);  // substring_start
    case 42: return vhsa_checked_count(top, 0, 0, at, reportErrors, result);    // substring_length
    case 43: return typedField(kDerivedFieldKeyCharacter, top, at - 1, reportErrors, result);
    case 44: return typedField(kDerivedFieldKeyCharacter, top - 1, at - 1, reportErrors, result);
    case 45: return typedField(kDerivedFieldKeyCharacter, top, at, reportErrors, result);
    case 46: case 48:  // result_length, leading_length: NUMBER
      return vhsa_checked_count(top, 1, 119, at, reportErrors, result);
    case 47: return vhsa_error_rule(235, reportErrors, at, result);
    case 49: return vhsa_answer_code(result, 1);  // COMPRESSED
    case 50: return vhsa_answer_code(result, 2);  // TRUNCATE
    case 51: vhsa_set_none(result); return kAnswerContinue;
    case 52: *result = *top; return kAnswerContinue;
    // This rule matters only for its effect on the lexer. It stands ahead of EXTRACT in rule 36,
    // so the request is made before the literal is reached; its value is never read.
    case 53:  // regex_expected
      vhlxa_expect_regex();
      vhsa_set_none(result);
      return kAnswerContinue;
    case 54: {  // regex_literal: REGULAR_EXPRESSION
      // The token packs two numbers into its first member: the low half is the length of the
      // expression, and the high half is handed on to the literal unchanged. An empty expression
      // is refused with 917 before a literal is made.
      const std::int32_t length = top->first.halves.low;
      if (length <= 0) return vhsa_fault(917, reportErrors, at, result);
      return vhsa_answer_pointer(
          result,
          vhregex_new_literal(top->second.text, length, top->first.halves.high, vhsa_position(at)));
    }
    case 55: return vhsa_error_rule(918, reportErrors, at, result);
    case 56:  // format_string_option: empty -- an extraction without a format string
      vhsa_set_code(result, kPhraseKeyword, 0);
      return kAnswerContinue;
    // The third member holds the list of segments that extraction later walks. Without it the
    // result is kValueNone, which makes extraction drop the whole phrase, and this differs on
    // purpose from the keyword phrase of rule 56.
    case 57:  // format_string_option: STRING -- it must hold parameters
      if (top->third == nullptr) {
        vhsa_set_none(result);
        result->kind = kValueNone;
        vhsa_report(916, reportErrors, at);
        return kAnswerError;
      }
      *result = *top;
      return kAnswerContinue;
    case 58: vhsa_set_none(result); return kAnswerContinue;  // view_type_option: empty
    case 59: *result = *top; return kAnswerContinue;          // VIEWAS view_type
    case 60:
      vhsa_set_code(result, kFieldValueKey, kDerivedFieldKeyEditedNumeric);
      return kAnswerContinue;
    case 61:
      vhsa_set_code(result, kFieldValueKey, kDerivedFieldKeyCharacter);
      return kAnswerContinue;
    case 62: *result = *top; return kAnswerContinue;          // DATETIME date_mask
    case 63: return vhsa_error_rule(132, reportErrors, at, result);
    case 64: case 75: {  // edited or numeric length spec, compression_option
      auto* field = vhsa_record_of<FieldDefinition>(top - 1);
      if (field != nullptr && top->kind == kPhraseCode) setLengthHandling(field, top, at);
      return vhsa_answer_pointer(result, field);
    }
    case 65: *result = *top; return kAnswerContinue;  // edited_length_spec: en_length_spec
    // The symbols are the field, the digits, the slash and the decimals, so a written 5 / 2 stores
    // digits 5 and decimals 2. If either number was in error neither is stored and the field is
    // marked.
    case 66: {  // en_length_spec decimal_count slash decimal_count
      auto* field = vhsa_record_of<FieldDefinition>(top - 3);
      if (field == nullptr) return vhsa_answer_pointer(result, nullptr);
      if ((top - 2)->kind == kPhraseCheckedCount && top->kind == kPhraseCheckedCount) {
        field->value.digits = (top - 2)->first.integer;
        field->value.decimals = top->first.integer;
      } else {
        field->definitionState = 2;
      }
      return vhsa_answer_pointer(result, field);
    }
    // The same pair without a length before it. The field is made here and has digits and decimals
    // but no data type from this rule.
    case 67: {  // digit_total slash decimal_count
      FieldDefinition* field = newValueField();
      if ((top - 2)->kind == kPhraseCheckedCount && top->kind == kPhraseCheckedCount) {
        field->value.digits = (top - 2)->first.integer;
        field->value.decimals = top->first.integer;
      } else {
        field->definitionState = 2;
      }
      return vhsa_answer_pointer(result, field);
    }
    case 68: return typedField(kDerivedFieldKeyEditedNumeric, top, at - 1, reportErrors, result);
    case 69:
      return typedField(kDerivedFieldKeyEditedNumeric, top - 1, at - 1, reportErrors, result);
    case 70: case 72:  // decimal_count, digit_total: an integer, 0 allowed
      return vhsa_checked_count(top, 0, 0, at, reportErrors, result);
    case 71: return vhsa_error_rule(235, reportErrors, at, result);
    case 73: vhsa_set_none(result); return kAnswerContinue;  // compression_option: empty
    case 74: return vhsa_answer_code(result, 1);             // COMPRESSED
    // Only derivation kind 2 and the position of the opening parenthesis are recorded. The mask
    // text was passed over by rule 80, so the location is what leads back to it.
    case 76: {  // numeric_result: mask_open close_parenthesis -- a mask checked later
      FieldDefinition* field = newValueField();
      field->value.derivationKind = 2;
      field->value.derivationLocation = vhsa_position(at - 1);
      return vhsa_answer_pointer(result, field);
    }
    // Rules 77 and 78 take the same two parts in opposite order. Without a type key there is
    // nothing to check the length against, so the result is null and the definition is dropped
    // further up.
    case 77:  // numeric_type result_length
      if ((top - 1)->kind != kFieldValueKey) return vhsa_answer_pointer(result, nullptr);
      return typedField((top - 1)->first.integer, top, at - 1, reportErrors, result);
    case 78:  // leading_length numeric_type
      if (top->kind != kFieldValueKey) return vhsa_answer_pointer(result, nullptr);
      return typedField(top->first.integer, top - 1, at - 1, reportErrors, result);
    case 79: return vhsa_error_rule(232, reportErrors, at, result);  // leading_length error
    // The action moves the reader forward itself, outside the lexer's tokens. It therefore has to
    // run as soon as the opening parenthesis is recognised, so that the next token is the closing
    // one that rule 81 expects.
    case 80: case 87:  // mask_open, today_mask_open: the mask text is skipped up to its ")"
      vhskpmsk(static_cast<TaskTextReader*>(reader));
      vhsa_set_code(result, kPhraseKeyword, 0);
      return kAnswerContinue;
    case 81: vhsa_set_none(result); return kAnswerContinue;   // close_parenthesis: ')'
    case 82: return vhsa_error_rule(100, reportErrors, at, result);
    case 83: case 84: *result = *top; return kAnswerContinue;  // special_value_type
    case 85: return vhsa_error_rule(232, reportErrors, at, result);
    // Like rule 76 this records only where the mask begins, here two symbols back because the
    // UPPER option follows the closing parenthesis. Any code phrase in the last place switches
    // upper case on.
    case 86: {  // today_mask: today_mask_open close_parenthesis upper_option
      FieldDefinition* field = newValueField();
      field->value.derivationKind = 2;
      field->value.derivationLocation = vhsa_position(at - 2);
      field->value.upperCase = top->kind == kPhraseCode ? 1 : 0;
      return vhsa_answer_pointer(result, field);
    }
    case 88: return vhsa_error_rule(105, reportErrors, at, result);
    case 89: vhsa_set_none(result); return kAnswerContinue;  // upper_option: empty
    case 90: return vhsa_answer_code(result, 1);             // UPPER
    // Bit results bypass typedField because their limits are fixed in bitField. The length is the
    // last symbol in rule 91 and the one before it in rule 92.
    case 91: return bitField(top, at - 1, reportErrors, result);
    case 92: return bitField(top - 1, at - 1, reportErrors, result);
    case 93: return typedField(kDerivedFieldKeyLargeObject, top, at - 1, reportErrors, result);
    // Cases 6 to 93 are all listed above, so what arrives here is rule 94, the large-object form
    // with the length ahead of the last symbol. A new rule below 95 needs its own case or it would
    // silently be treated as this one.
    default:
      return typedField(kDerivedFieldKeyLargeObject, top - 1, at - 1, reportErrors, result);  // 94
  }
}
