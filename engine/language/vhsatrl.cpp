// The statement /DYNAMICLAYOUT; see vhsatrl.h. Rule numbers are those of
// grammars/dynamiclayout.y. Item, modification and fixed-format lists are rings while they are
// built and are cut open when the DynamicLayoutDefinition record takes them over.
#include "engine/language/vhsatrl.h"

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/language/vhsymref.h"
#include "engine/definitions/DerivedLayoutHelper.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/language/vhfld60.h"
#include "engine/language/vhsaval.h"

namespace {

// Phrase kind that rules 35 and 36 put on a finished layout specification. phraseRecordOf accepts
// it beside kPhrasePointer, whereas vhsa_has_pointer does not, so a specification has to be
// fetched through phraseRecordOf.
constexpr std::int32_t kSpecPhrase = 37;

// Keys of layout_type_keyword's single-keyword rules 71-80 and 85-89.
constexpr int kDynamicLayoutTypeKeys[] = {2, 2, 17, 8, 16, 7, 15, 11, 20, 9};
// Indexed by rule - 85, as the table above is by rule - 71: rule 73 yields 17 and rule 87 yields
// 5. The entries depend on the order of the grammar's rules, so renumbering the grammar means
// reordering them.
constexpr int kDynamicLayoutLaterTypeKeys[] = {6, 4, 5, 12, 10};
// Indexed by rule - 104 for the last five rules; rule 107 yields 8. The upper bound of 108 checked
// on entry to vhsatrl keeps the index inside the table.
constexpr std::int32_t kNullOptions[] = {0, 1, 2, 8, 16};

// Null stands for a phrase that was omitted or failed, and the rules below pass it on or skip it.
// The cast is unchecked: T must be the record type that the producing rule stored.
template <typename T>
T* phraseRecordOf(const ParserValue* value) {
  return value->first.pointer != nullptr &&
                 (value->kind == kPhrasePointer || value->kind == kSpecPhrase)
             ? static_cast<T*>(value->first.pointer)
             : nullptr;
}

// A value that is not a word gives an empty text. This is how an omitted alias, a null pointer
// from rule 44 or 46, reaches the records. The characters are not copied here.
CountedText wordText(const ParserValue* word) {
  if (word->kind != kValueWord) return CountedText{0, nullptr};
  return CountedText{vhsa_length(word), const_cast<char*>(vhsa_text(word))};
}

// A field or layout named by a word (or qualified name), with its side: a reference value.
ValueSpec* reference(const ParserValue* name, const SourceLocation* nameAt, std::int32_t side,
                     const SourceLocation* sideAt) {
  NameReference* target = vhsymref_from_operand(name);
  // Callers receive null when the name yields no reference, so rules 39 and 61 test for it before
  // they build an item.
  if (target == nullptr) return nullptr;
  ValueNode* node = nullptr;
  vh_new_value_node(&node);
  node->target = target;
  node->nameLocation = vhsa_position(nameAt);
  // Side 0 means that none was written; sideAt may then be null and is not read.
  if (side != 0) {
    node->joinSide = side;
    node->sideLocation = vhsa_position(sideAt);
  }
  auto* value = vhsa_new_record<ValueSpec>();
  // Kind 0 goes with a ValueNode in `node`. Rules 39 and 61 rely on this when they cast the node
  // back to read its side.
  value->valueKind = 0;
  value->node = node;
  return value;
}

// Rings addressed by their last element.
template <typename T>
int ringRule(const ParserValue* list, const ParserValue* element, ParserValue* result) {
  // The last element's next is the first, so appending needs no walk. The list is null for the
  // rule that starts a ring, and may also come in empty when the earlier elements failed.
  T* last = list != nullptr ? phraseRecordOf<T>(list) : nullptr;
  // A failed element is left out and the ring built so far is answered unchanged.
  if (T* item = phraseRecordOf<T>(element); item != nullptr) {
    if (last == nullptr) {
      item->next = item;
    } else {
      // With A and B in the ring, last is B and B.next is A. Adding C sets C.next to A, then
      // B.next to C, and C becomes last. Reversing the two assignments would lose the first
      // element.
      item->next = last->next;
      last->next = item;
    }
    last = item;
  }
  return vhsa_answer_pointer(result, last);
}

// Kinds are 0 delete, 1 replace, 2 and 3 include after and before, 4 and 5 move after and before.
// `field` is the existing field acted on, `anchor` the one a position is relative to, `newField`
// the field brought in. A null argument leaves its member as allocated.
LayoutModification* modification(std::int32_t kind, const ParserValue* field,
                                  const ParserValue* anchor, ValueSpec* newField,
                                  const ParserValue* nullOption, const ParserValue* alias) {
  auto* change = vhsa_new_record<LayoutModification>();
  change->kind = kind;
  if (field != nullptr) change->field = vhsymref_from_operand(field);
  if (anchor != nullptr) change->anchor = vhsymref_from_operand(anchor);
  change->newField = newField;
  if (nullOption != nullptr) change->nullOption = vhsa_code_of(nullOption, 0);
  if (alias != nullptr) change->alias = wordText(alias);
  return change;
}

}  // namespace

// `top` and `at` address the last symbol of the rule, so earlier symbols lie at negative offsets:
// in the four-symbol rule 6 the name is top - 3. Rules are tried in order: frame rules 1 to 5, the
// ranges handled by tables or by vhfld60, then the switch.
int vhsatrl(void* target, int rule, ParserValue* top, SourceLocation* at, int* reportErrors,
            ParserValue* result, void* reader, void*) {
  auto* task = static_cast<TaskDefinition*>(target);
  if (rule < 1 || rule > 108) vhinterr("vhsatrl", 1);
  int answer = kAnswerContinue;
  if (vhsa_frame_rule(rule, top, at, reportErrors, result, &answer)) return answer;
  if (rule >= 71 && rule <= 80) {
    // The kind kFieldValueKey is what rules 69 and 70 look for before they combine a type with a
    // length.
    vhsa_set_code(result, kFieldValueKey, kDynamicLayoutTypeKeys[rule - 71]);
    return kAnswerContinue;
  }
  if (rule >= 85 && rule <= 89) {
    vhsa_set_code(result, kFieldValueKey, kDynamicLayoutLaterTypeKeys[rule - 85]);
    return kAnswerContinue;
  }
  if (rule >= 81 && rule <= 84) {
    // These rules are shared with the field grammar under other numbers: 81 to 84 become 89 to 92
    // here, and 90 to 92 become 94 to 96 below. The shifts must follow any renumbering on either
    // side.
    return vhfld60(rule + 8, top, at, reportErrors, result, reader, "vhsatrl");
  }
  if (rule >= 90 && rule <= 92) {
    return vhfld60(rule + 4, top, at, reportErrors, result, reader, "vhsatrl");
  }
  if (rule >= 104) return vhsa_answer_code(result, kNullOptions[rule - 104]);
  switch (rule) {
    case 6: {  // layout_name dynamic_layout_body preserve_null_option no_field_encodings_option
      vhsa_set_none(result);
      auto* spec = phraseRecordOf<DynamicLayoutDefinition>(top - 2);
      // Without a name or a body the statement ends in an error before anything is linked to the
      // task.
      if ((top - 3)->kind != kValueWord || spec == nullptr) return kAnswerError;
      spec->name = wordText(top - 3);
      spec->preserveNullInformation = vhsa_code_of(top - 1, 0);
      spec->noFieldEncodings = vhsa_code_of(top, 0);
      // An empty list is recognised by its tail, so head and tail have to be updated together.
      // Appending at the tail keeps the specifications in statement order.
      if (task->derivedLayoutsTail == nullptr) task->derivedLayouts = spec;
      else static_cast<DynamicLayoutDefinition*>(task->derivedLayoutsTail)->next = spec;
      task->derivedLayoutsTail = spec;
      return kAnswerContinue;
    }
    case 7:
    case 9: return vhsa_answer_code(result, 0);
    case 8:
    case 10: return vhsa_answer_code(result, 1);
    case 11: {  // layout_format_option retain_composite_option layout_source
      auto* spec = phraseRecordOf<DynamicLayoutDefinition>(top);
      // A failed source is passed on as null, which rule 6 turns into an error; format and option
      // are then dropped.
      if (spec == nullptr) return vhsa_answer_pointer(result, nullptr);
      spec->format = phraseRecordOf<LayoutOrganisation>(top - 2);
      spec->retainComposite = vhsa_code_of(top - 1, 0);
      return vhsa_answer_pointer(result, spec);
    }
    case 12: return vhsa_error_rule(2267, reportErrors, at, result);
    case 13: return vhsa_answer_pointer(result, nullptr);  // no format
    case 14:
      // The options record is passed untyped because each form has its own type; the number beside
      // it, 1, 2 or 3, is what tells the forms apart.
      return vhsa_answer_pointer(result, vh_new_layout_organisation(2, phraseRecordOf<void>(top)));
    case 15:
      return vhsa_answer_pointer(result, vh_new_layout_organisation(1, phraseRecordOf<void>(top)));
    case 16:
      return vhsa_answer_pointer(result, vh_new_layout_organisation(3, phraseRecordOf<void>(top)));
    case 17: {  // delimited_format: export_option compressed_option
      auto* options = vhsa_new_record<DelimitedLayoutOptions>();
      options->exported = vhsa_code_of(top - 1, 0);
      options->compressed = vhsa_code_of(top, 0);
      return vhsa_answer_pointer(result, options);
    }
    // Rules 26 to 30 form one option with three codes, stored by rule 25 as schemaKind: 0 from
    // rule 26, 1 from rules 27 and 29, 2 from the SCHEMA rules.
    case 18: case 23: case 26: case 33: case 40: return vhsa_answer_code(result, 0);
    case 19: case 24: case 27: case 29: case 34: case 41: return vhsa_answer_code(result, 1);
    case 28: case 30: return vhsa_answer_code(result, 2);  // SCHEMA, with or without EXPORT
    case 20: {  // positional_format: export_option default_fixed_format_option
      auto* options = vhsa_new_record<PositionalLayoutOptions>();
      options->exported = vhsa_code_of(top - 1, 0);
      // The pointer kept is the last cell of the ring, so the first format is its next; null when
      // no default formats were given.
      options->fixedFormats = phraseRecordOf<LayoutListCell>(top);
      return vhsa_answer_pointer(result, options);
    }
    case 21: return vhsa_answer_pointer(result, nullptr);
    case 22: *result = *top; return kAnswerContinue;  // DEFAULTFIXEDFORMAT fixed_format_list
    case 25: {  // xml_format: xml_description_option compressed_option
      auto* options = vhsa_new_record<XmlLayoutOptions>();
      options->schemaKind = vhsa_code_of(top - 1, 0);
      options->compressed = vhsa_code_of(top, 0);
      return vhsa_answer_pointer(result, options);
    }
    case 31: case 32: {  // the ring of default fixed formats (cells holding position parts)
      // The parts are wrapped in cells, so ringRule does not fit, but the linking is the same. A
      // part without the kind kFieldValuePart, as rules 69 and 70 leave after a bad type or
      // length, adds no cell.
      auto* last = rule == 32 ? phraseRecordOf<LayoutListCell>(top - 2) : nullptr;
      if (top->kind == kFieldValuePart) {
        LayoutListCell* cell = vh_new_layout_list_cell();
        cell->value = top->first.pointer;
        if (last == nullptr) {
          cell->next = cell;
        } else {
          cell->next = last->next;
          last->next = cell;
        }
        last = cell;
      }
      return vhsa_answer_pointer(result, last);
    }
    case 35: case 36: {  // BASELAYOUT items [modifications], VALUE items
      auto* spec = vhsa_new_record<DynamicLayoutDefinition>();
      spec->sourceKind = rule == 35 ? 0 : 1;
      // The phrase points at the last item; opening the ring gives the record a list that starts
      // at the first. BASELAYOUT has its items one symbol before the top, since the modifications
      // follow them.
      spec->items = vhsa_open_ring(phraseRecordOf<BaseLayoutEntry>(rule == 35 ? top - 1 : top));
      if (rule == 35)
        spec->modifications = vhsa_open_ring(phraseRecordOf<LayoutModification>(top));
      vhsa_set_pointer(result, spec);
      // Has to come after vhsa_set_pointer, which sets the kind to kPhrasePointer.
      result->kind = kSpecPhrase;
      return kAnswerContinue;
    }
    case 37: case 59: return ringRule<BaseLayoutEntry>(nullptr, top, result);
    case 38: case 60: return ringRule<BaseLayoutEntry>(top - 2, top, result);
    case 39: {  // base_layout_name alias_option create_composite_option
      auto* field = phraseRecordOf<ValueSpec>(top - 2);
      if (field == nullptr) return vhsa_answer_pointer(result, nullptr);
      BaseLayoutEntry* item = vh_new_derived_layout_item();
      item->itemName = field;
      // The side is copied from the reference into the item, so it can be read there without going
      // through the node.
      item->sideKind = static_cast<ValueNode*>(field->node)->joinSide;
      item->alias = wordText(top - 1);
      item->createComposite = vhsa_code_of(top, 0);
      return vhsa_answer_pointer(result, item);
    }
    case 42: return vhsa_answer_pointer(result, reference(top, at, 0, nullptr));
    case 43: case 64:  // side ':' name
      // The side code comes from rules 94 to 97. Its location is two symbols back because the
      // colon stands between side and name.
      return vhsa_answer_pointer(result, reference(top, at, (top - 2)->first.integer, at - 2));
    case 44:
    case 46: return vhsa_answer_pointer(result, nullptr);
    case 45: case 47: case 68: *result = *top; return kAnswerContinue;
    case 48: return ringRule<LayoutModification>(nullptr, top, result);
    case 49: return ringRule<LayoutModification>(top - 2, top, result);
    case 50:  // WORD DELETE
      return vhsa_answer_pointer(result,
                                 modification(0, top - 1, nullptr, nullptr, nullptr, nullptr));
    case 51:  // WORD REPLACEWITH layout_field_reference null_indication_option alias_option
      return vhsa_answer_pointer(
          result,
          modification(1, top - 4, nullptr, phraseRecordOf<ValueSpec>(top - 2), top - 1, top));
    case 52:  // layout_field_reference include_position WORD null_indication_option alias_option
      // The new field is written first here and the anchor follows the position keyword, whose
      // code, 2 or 3, is the kind of the modification.
      return vhsa_answer_pointer(result,
                                 modification(vhsa_code_of(top - 3, 0), nullptr, top - 2,
                                              phraseRecordOf<ValueSpec>(top - 4), top - 1, top));
    case 53:  // WORD move_position WORD null_indication_option alias_option
      // The first word is the field moved and the second its anchor. No new field is involved, and
      // the keyword's code, 4 or 5, is the kind.
      return vhsa_answer_pointer(
          result, modification(vhsa_code_of(top - 3, 0), top - 4, top - 2, nullptr, top - 1, top));
    case 54: return vhsa_error_rule(2268, reportErrors, at, result);
    case 55: return vhsa_answer_code(result, 2);  // INCLUDEAFTER
    case 56: return vhsa_answer_code(result, 3);  // INCLUDEBEFORE
    case 57: return vhsa_answer_code(result, 4);  // MOVEAFTER
    case 58: return vhsa_answer_code(result, 5);  // MOVEBEFORE
    case 61: {  // layout_field_reference null_indication_option alias_clause
      auto* field = phraseRecordOf<ValueSpec>(top - 2);
      if (field == nullptr) return vhsa_answer_pointer(result, nullptr);
      BaseLayoutEntry* item = vh_new_derived_layout_item();
      item->itemName = field;
      item->sideKind = static_cast<ValueNode*>(field->node)->joinSide;
      item->nullOption = vhsa_code_of(top - 1, 0);
      item->alias = wordText(top);
      return vhsa_answer_pointer(result, item);
    }
    case 62: return vhsa_error_rule(2266, reportErrors, at, result);
    case 63: return vhsa_answer_pointer(result, reference(top, at, 0, nullptr));
    case 65:  // layout_name: WORD
      // Anything but a plain word is refused. The result is cleared so that no stale value stays
      // on the stack.
      if (top->kind != kValueWord) {
        vhsa_set_none(result);
        vhsa_report(472, reportErrors, at);
        return kAnswerError;
      }
      *result = *top;
      return kAnswerContinue;
    case 66: case 67: return vhsa_error_rule(120, reportErrors, at, result);
    case 69: case 70: {  // a typed default format: type and length in either order
      const ParserValue* key = rule == 69 ? top - 1 : top;
      const ParserValue* length = rule == 69 ? top : top - 1;
      vhsa_set_none(result);
      // One of the two failed earlier. The result stays empty and parsing continues, so that rules
      // 31 and 32 skip this part and no second message is given.
      if (key->kind != kFieldValueKey || length->kind != kPhraseCheckedCount)
        return kAnswerContinue;
      // at - 1 is the first of the two symbols, so a message points at the start of the format
      // whichever order was used.
      return vhfld_typed_part(key->first.integer, length->first.integer, true, kFieldValuePart,
                              at - 1, reportErrors, result);
    }
    case 93: {  // layout_length: NUMBER
      vhsa_set_none(result);
      // A negative or non-integer length gets message 235, while zero gets its own, 119.
      if (top->kind != kValueInteger || top->first.integer < 0) {
        vhsa_report(235, reportErrors, at);
        return kAnswerError;
      }
      if (top->first.integer == 0) {
        vhsa_report(119, reportErrors, at);
        return kAnswerError;
      }
      // This kind marks a length known to be at least 1; rules 69 and 70 accept no other.
      vhsa_set_code(result, kPhraseCheckedCount, top->first.integer);
      return kAnswerContinue;
    }
    case 94:
    case 96: return vhsa_answer_code(result, 1);  // SIDE1, LEFTSIDE
    case 95:
    case 97: return vhsa_answer_code(result, 2);      // SIDE2, RIGHTSIDE
    case 98: *result = *top; return kAnswerContinue;  // field_name_word: WORD
    case 99: case 100: case 101: case 102:  // a side keyword read as a field name
      *result = *top;
      // The keyword keeps its text but takes the kind of a word, without which wordText would
      // return an empty text for it.
      result->kind = kValueWord;
      return kAnswerContinue;
    default: return vhsa_error_rule(120, reportErrors, at, result);  // 103
  }
}
