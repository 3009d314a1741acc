// The statement /REFORMAT; see vhsaref.h. Rule numbers are those of grammars/reformat.y: rules
// 40-147 are the field sub-grammar, run by vhfld60 under their numbers in fields.y (11-118).
#include "engine/language/vhsaref.h"

#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/language/vhsymref.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/ReformatRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/language/vhfld60.h"
#include "engine/language/vhsafld.h"
#include "engine/language/vhsaval.h"

namespace {

// Grammar rules from this number up to kLastFieldRule have no case in vhsaref; they are shifted
// down by 29 and handed to vhfld60, so rule 40 runs as 11 and rule 147 as 118. Renumbering either
// grammar means changing these constants together with the case labels.
constexpr int kReformatFirstFieldRule = 40;
constexpr int kLastFieldRule = 147;
constexpr int kReformatFieldRuleOffset = 40 - 11;
constexpr int kReformatLastRule = 157;

// A field list goes to the last target's current group, the last target, the last task-level
// group or the task, in this order.
void attachList(TaskDefinition* task, LayoutItem* first, std::int32_t count) {
  if (OutputEntry* output = task->outputList.tail; output != nullptr) {
    if (SelectionItem* group = output->lastSelection; group != nullptr) {
      group->reformatItems = first;
      group->reformatItemCount = count;
    } else {
      output->reformat = first;
      output->reformatItemCount = count;
    }
  } else if (OutputSelection* group = task->taskSelectionsTail; group != nullptr) {
    // The two task-level holders take the list head alone; the count is stored for an output
    // target or its group.
    group->reformat = first;
  } else {
    task->reformat = first;
  }
}

// The target name of a mapping written qualified ("layout.field"): its parts, which come
// innermost first, joined by "." in the order written, kept in the permanent area.
void qualifiedText(const NameReference* name, LayoutItem* item) {
  // Each part is counted with one extra byte for its separator. For "layout.field" the chain is
  // field, then layout, so length is 6 + 7 = 13 and the stored name length is 12. A chain without
  // text leaves the item unnamed.
  std::int64_t length = 0;
  for (const NameReference* part = name; part != nullptr; part = part->next) {
    if (part->text != nullptr) length += static_cast<std::int32_t>(part->length) + 1;
  }
  if (length == 0) return;
  auto* text = static_cast<char*>(vhgtmps(length));
  // Filling runs backwards because the chain starts with the innermost part. In the example, end
  // starts at 12, "field" lands at 7, the dot at 6 and "layout" at 0, where end reaches 0 and no
  // further dot is written.
  std::int64_t end = length - 1;  // no "." after the last part
  for (const NameReference* part = name; part != nullptr; part = part->next) {
    if (part->text == nullptr) continue;
    const auto n = static_cast<std::int32_t>(part->length);
    end -= n;
    std::memcpy(text + end, part->text, static_cast<size_t>(n));
    if (end > 0) text[--end] = '.';
  }
  item->itemName = text;
  item->itemNameLength = length - 1;
}

}  // namespace

// Each grammar rule passes its outcome upward in result: codes for options, pointers for records,
// and none where there is nothing to hand on. The rightmost symbol of a rule is at top and at,
// with earlier ones at lower offsets, so every offset depends on the number of symbols in that
// rule. Sources become layout items, items are linked into lists, and rule 8 or 18 finally hangs
// the outcome on the target or task.
int vhsaref(void* target, int rule, ParserValue* top, SourceLocation* at, int* reportErrors,
            ParserValue* result, void* reader, void*) {
  auto* task = static_cast<TaskDefinition*>(target);
  if (rule < 1 || rule > kReformatLastRule) vhinterr("vhsaref", 1);
  int answer = kAnswerContinue;
  // The shared statement rules are tried first. Rules 1 to 5 have no case below, so one that was
  // not taken here would reach the default and be reported with message 120.
  if (vhsa_frame_rule(rule, top, at, reportErrors, result, &answer)) return answer;
  if (rule >= kReformatFirstFieldRule && rule <= kLastFieldRule) {
    return vhfld60(rule - kReformatFieldRuleOffset, top, at, reportErrors, result, reader,
                   "vhsaref");
  }
  switch (rule) {
    case 6: case 7:  // reformat_definition: attached by its own rule
      vhsa_set_none(result);
      return kAnswerContinue;
    case 8: {  // LAYOUT reformat_layout_name enclosure_option mappings_option
      vhsa_set_none(result);
      // The layout form needs an output target, unlike the list form, which can fall back to the
      // task. The message points at LAYOUT, three symbols back.
      OutputEntry* output = task->outputList.tail;
      if (output == nullptr) {
        vhsa_report(2343, reportErrors, at - 3);
        return kAnswerError;
      }
      ReformatSpec* spec = vh_new_reformat_spec();
      const ParserValue* name = top - 2;
      // A name that did not come through as a word leaves spec->layout unset, while the rest of
      // the specification is still built and attached.
      if (name->kind == kValueWord) spec->layout = vhsymref_from_operand(name);
      auto* options =
          static_cast<ReformatLayoutOptions*>(vhgtmps(sizeof(ReformatLayoutOptions)));
      options->enclosureCode = vhsa_code_of(top - 1, 0);
      options->enclosure = static_cast<ReformatEnclosure*>((top - 1)->second.pointer);
      spec->options = options;
      // Rule 9 leaves no value for an omitted option, while rule 10 leaves a pointer marked 1 or
      // 2, so both tests must pass before mappings are recorded.
      if (top->kind == kPhrasePointer && top->second.integer != 0) {
        std::int32_t count = 0;
        auto* range = static_cast<ReformatMappingRange*>(vhgtmps(sizeof(ReformatMappingRange)));
        // The list value refers to its last item. It is stored before the ring is opened, and
        // opening yields the first one; the count is needed by the call but not kept.
        range->last = vhsa_record_of<LayoutItem>(top);
        range->first = vhsa_open_ring(range->last, &count);
        spec->range = range;
        spec->mapping = 1;
        options->compressed = top->second.integer == 2 ? 1 : 0;
      }
      // The members that attachList fills with a chain of layout items receive a single
      // specification here, hence the count of 1.
      if (SelectionItem* group = output->lastSelection; group != nullptr) {
        group->reformatItems = spec;
        group->reformatItemCount = 1;
      } else {
        output->reformat = spec;
        output->reformatItemCount = 1;
      }
      return kAnswerContinue;
    }
    case 9:  // mappings_option: empty
      vhsa_set_none(result);
      return kAnswerContinue;
    case 10:  // compressed_mappings_option MAPPINGS mapping_list: marked given (1, or 2 compressed)
      vhsa_set_pointer(result, vhsa_record_of<LayoutItem>(top));
      // The mark is written after the pointer has been set and travels beside it. Rule 8 reads 2
      // as compressed and any other nonzero mark as plain.
      result->second.integer = vhsa_code_of(top - 2, 0) == 1 ? 2 : 1;
      return kAnswerContinue;
    case 11: return vhsa_answer_code(result, 0);
    case 12: return vhsa_answer_code(result, 1);  // COMPRESSED
    case 13: return vhsa_list_rule<LayoutItem>(nullptr, top, result);
    case 14: return vhsa_list_rule<LayoutItem>(top - 2, top, result);
    case 15: {  // mapping: WORD equals_keyword reformat_source
      auto* source = vhsa_record_of<ValueSpec>(top);
      // Rule 16 leaves a code for EQ, so a pointer in that slot means the keyword was not
      // accepted. The mapping then becomes a null pointer, as it does without a source.
      if (source == nullptr || (top - 1)->kind == kPhrasePointer)
        return vhsa_answer_pointer(result, nullptr);
      LayoutItem* item = nullptr;
      vh_new_layout_item(&item);
      // A plain word supplies its text directly; any other operand is turned into a name chain
      // first, so that a qualified target is stored as one dotted text.
      if ((top - 2)->kind == kValueWord) {
        item->itemNameLength = vhsa_length(top - 2);
        item->itemName = vhsa_text(top - 2);
      } else {
        qualifiedText(vhsymref_from_operand(top - 2), item);
      }
      item->itemValue = source;
      return vhsa_answer_pointer(result, item);
    }
    case 16: return vhsa_answer_code(result, 1);  // EQ
    case 17: return vhsa_error_rule(101, reportErrors, at, result);
    case 18: {  // reformat_item_list_top: the list, attached
      std::int32_t count = 0;
      LayoutItem* first = vhsa_open_ring(vhsa_record_of<LayoutItem>(top), &count);
      // An empty list attaches nothing, so whatever the holder already had stays.
      if (first != nullptr) attachList(task, first, count);
      vhsa_set_none(result);
      return kAnswerContinue;
    }
    case 19: return vhsa_list_rule<LayoutItem>(nullptr, top, result);
    case 20: return vhsa_list_rule<LayoutItem>(top - 2, top, result);
    case 21: {  // reformat_item: reformat_source field_separator_option enclosure_option
      auto* source = vhsa_record_of<ValueSpec>(top - 2);
      if (source == nullptr) return vhsa_answer_pointer(result, nullptr);
      LayoutItem* item = nullptr;
      vh_new_layout_item(&item);
      item->itemValue = source;
      // The words hold the separator code, the enclosure code and the enclosure record. A field
      // with NOFIELDSEPARATOR and ENCLOSEDBY gets 2, 1 and the record's address.
      item->itemWords[0] = static_cast<uintptr_t>(vhsa_code_of(top - 1, 0));
      item->itemWords[1] = static_cast<uintptr_t>(vhsa_code_of(top, 0));
      item->itemWords[2] = reinterpret_cast<uintptr_t>(top->second.pointer);
      return vhsa_answer_pointer(result, item);
    }
    case 22: return vhsa_answer_code(result, 0);
    case 23: return vhsa_answer_code(result, 1);  // FIELDSEPARATOR
    case 24: return vhsa_answer_code(result, 2);  // NOFIELDSEPARATOR
    case 25:  // reformat_source: RECORDNUMBER
      return vhsa_answer_pointer(result, vhsa_new_value(5, nullptr));
    case 26: case 28:  // pass on
      *result = *top;
      return kAnswerContinue;
    case 27: {  // side ':' reformat_field
      auto* value = vhsa_record_of<ValueSpec>(top);
      // The node is treated as a ValueNode just for value kind 0. A null value from a failed field
      // passes through, and its side is dropped.
      if (value != nullptr && value->valueKind == 0) {
        auto* node = static_cast<ValueNode*>(value->node);
        node->joinSide = (top - 2)->first.integer;
        node->sideLocation = vhsa_position(at - 2);
      }
      return vhsa_answer_pointer(result, value);
    }
    case 29: {  // reformat_field: field_spec -- an unnamed layout field of the task
      if (top->kind != kFieldValuePart) return vhsa_answer_pointer(result, nullptr);
      FieldDefinition* field =
          vhsafld_append_layout_field(task, static_cast<PositionPart*>(top->first.pointer));
      field->nameLocation = vhsa_position(at);
      // The 1 says that the value refers to a field record; the name rules below pass 2 for a name
      // reference.
      return vhsa_answer_pointer(result, vhsa_field_value(field, 1, at));
    }
    case 30: case 31: case 32: case 33: case 34: {  // a name: a word or a side keyword
      NameReference* name = nullptr;
      // Side keywords can also serve as field names. Their references are built from the token's
      // own text, whereas rule 30 converts the operand and so can keep a qualified chain.
      if (rule == 30) name = vhsymref_from_operand(top);
      else vhsymref_new(&name, vhsa_length(top), vhsa_text(top));
      if (name == nullptr) return vhsa_answer_pointer(result, nullptr);
      return vhsa_answer_pointer(result, vhsa_field_value(name, 2, at));
    }
    case 35: return vhsa_error_rule(120, reportErrors, at, result);
    case 36:
    case 38: return vhsa_answer_code(result, 1);  // SIDE1, LEFTSIDE
    case 37:
    case 39: return vhsa_answer_code(result, 2);   // SIDE2, RIGHTSIDE
    case 148: return vhsa_answer_code(result, 0);  // enclosure_option: empty
    case 149: return vhsa_answer_code(result, 2);  // NOTENCLOSED
    case 150: {  // ENCLOSEDBY enclosure_characters
      // The code goes in first and the record is then placed beside it. If the characters were
      // refused, the code drops back to 0, the same as an omitted option.
      vhsa_answer_code(result, 1);
      result->second.pointer = vhsa_record_of<ReformatEnclosure>(top);
      if (result->second.pointer == nullptr) result->first.integer = 0;
      return kAnswerContinue;
    }
    case 151: {  // enclosure_character closing_enclosure_option
      const ParserValue* opening = top - 1;
      if (opening->kind != kPhraseCode) return vhsa_answer_pointer(result, nullptr);
      auto* enclosure = static_cast<ReformatEnclosure*>(vhgtmps(sizeof(ReformatEnclosure)));
      enclosure->opening = static_cast<char>(opening->first.integer);
      enclosure->openingLocation = vhsa_position(at - 1);
      // Without a valid closing character the opening one closes too, location included: '"' alone
      // encloses with '"' on both sides, while '(' and ')' are kept apart.
      if (top->kind == kPhraseCode) {
        enclosure->closing = static_cast<char>(top->first.integer);
        enclosure->closingLocation = vhsa_position(at);
      } else {
        enclosure->closing = enclosure->opening;
        enclosure->closingLocation = enclosure->openingLocation;
      }
      return vhsa_answer_pointer(result, enclosure);
    }
    case 152:  // enclosure_character: STRING of one character
      // An empty string is refused just like one that is too long.
      if (vhsa_length(top) != 1) {
        vhsa_set_none(result);
        vhsa_report(937, reportErrors, at);
        return kAnswerError;
      }
      // Going through unsigned char keeps the code from turning negative: byte 0xE9 travels as
      // 233, and rule 151 narrows it back to char.
      return vhsa_answer_code(result, static_cast<unsigned char>(vhsa_text(top)[0]));
    case 153: return vhsa_error_rule(939, reportErrors, at, result);
    // No value here, against the code that rule 155 copies up, is how rule 151 tells whether a
    // closing character was given.
    case 154:  // closing_enclosure_option: empty
      vhsa_set_none(result);
      return kAnswerContinue;
    case 155:  // ',' enclosure_character
      *result = *top;
      return kAnswerContinue;
    case 156:  // reformat_layout_name: WORD
      // A layout must be named by a plain word; another operand kind, such as the qualified names
      // rule 15 accepts, gets message 472.
      if (top->kind != kValueWord) {
        vhsa_set_none(result);
        vhsa_report(472, reportErrors, at);
        return kAnswerError;
      }
      *result = *top;
      return kAnswerContinue;
    default:  // 157 reformat_layout_name: error
      return vhsa_error_rule(120, reportErrors, at, result);
  }
}
