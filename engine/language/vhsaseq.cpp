// The statement /COLLATINGSEQUENCE; see vhsaseq.h. Rule numbers are those of
// grammars/collatingsequence.y. The definition being built is the task's last alternate
// sequence: it is made when the name has been read (rule 30), before the items.
#include "engine/language/vhsaseq.h"

#include <cstdlib>

#include "engine/api/vherrframe.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhaltseq.h"
#include "engine/language/vhsaval.h"
#include "engine/language/vhsymb.h"

namespace {

constexpr std::int32_t kSymbolCollatingSequence = 3;
constexpr int kTokenDefault = 435;

// Cuts a ring open: the first record, the list null-terminated in written order.
template <typename T>
T* ringOpen(T* last) {
  if (last == nullptr) return nullptr;
  T* first = last->next;
  last->next = nullptr;
  return first;
}

// A base order or explicit base characters are accepted once.
bool baseGiven(const AlternateSequence* sequence) {
  return sequence->baseCode != 0 || sequence->baseCharacters != nullptr;
}

}  // namespace

int vhsaseq(void* target, int rule, ParserValue* top, SourceLocation* at, int* reportErrors,
            ParserValue* result, void*, void*) {
  auto* task = static_cast<TaskDefinition*>(target);
  if (rule < 1 || rule > 41) vhinterr("vhsaseq", 1);
  int answer = kAnswerContinue;
  if (vhsa_frame_rule(rule, top, at, reportErrors, result, &answer)) return answer;
  AlternateSequence* sequence = task->alternateSequencesTail;
  switch (rule) {
    case 6: {  // sequence_definition: sequence_name sequence_start sequence_item_list
      vhsa_set_none(result);
      sequence->changes = ringOpen(sequence->changes);
      const ParserValue* name = top - 2;
      if (name->kind == kPhraseKeyword && name->first.integer == kTokenDefault) {
        if (task->defaultSequence != nullptr) return vhsa_fault(88, reportErrors, at - 2, result);
        task->defaultSequence = sequence;
        // The task's own sequence: character fields without one, and a whole-record key, use it.
        task->wholeRecordCollation = vh_alternate_sequence_descriptor(sequence);
      } else if (sequence->name != nullptr) {
        // Keys and fields that name the sequence find its descriptor.
        std::int32_t level = 1;
        vhsymb_define(sequence->nameLength, sequence->name,
                      vh_alternate_sequence_descriptor(sequence), kSymbolCollatingSequence, &level);
      }
      return kAnswerContinue;
    }
    case 7:  // sequence_name: sequence_name_word
      *result = *top;
      return kAnswerContinue;
    case 8:  // sequence_name: DEFAULT
      vhsa_set_code(result, kPhraseKeyword, kTokenDefault);
      return kAnswerContinue;
    case 9: case 10: case 11:  // the item list; a base (recorded by its own rule)
      vhsa_set_none(result);
      return kAnswerContinue;
    case 12: {  // sequence_item: MODIFICATION modification_list
      vhsa_set_none(result);
      auto* elements = ringOpen(vhsa_record_of<SequenceChangeElement>(top));
      if (elements == nullptr) return kAnswerContinue;
      vhisqchg(&sequence->changes, 0)->elements = elements;
      return kAnswerContinue;
    }
    case 13: {  // sequence_item: NULLCHAR null_character_spec
      vhsa_set_none(result);
      if (top->kind == kPhraseCode) {
        vhisqchg(&sequence->changes, 1)->nullCode = top->first.integer;
      } else {
        SequenceCharacter* characters = ringOpen(vhsa_record_of<SequenceCharacter>(top));
        if (characters == nullptr) return kAnswerContinue;
        vhisqchg(&sequence->changes, 1)->characters = characters;
      }
      return kAnswerContinue;
    }
    case 14:  // sequence_item: sequence_extreme
      if (sequence->highLow != 0) return vhsa_fault(87, reportErrors, at, result);
      sequence->highLow = top->first.integer;
      vhsa_set_none(result);
      return kAnswerContinue;
    case 15:  // sequence_item: FOLDED
      // Folding needs single-byte characters: a locale base under a multibyte locale cannot fold.
      if (sequence->baseCode == 4 && MB_CUR_MAX > 1)
        return vhsa_fault(2649, reportErrors, at, result);
      vhsa_set_none(result);
      vhisqchg(&sequence->changes, 2);
      return kAnswerContinue;
    case 16: case 17: case 18: case 19: {  // ASCII EBCDIC MULTINATIONAL LOCALE
      if (baseGiven(sequence)) return vhsa_fault(203, reportErrors, at, result);
      sequence->baseCode = rule - 15;
      vhsa_set_none(result);
      return kAnswerContinue;
    }
    case 20: {  // base_sequence: character_range_list
      auto* last = vhsa_record_of<SequenceCharacter>(top);
      if (last == nullptr) {
        vhsa_set_none(result);
        return kAnswerContinue;
      }
      if (baseGiven(sequence)) return vhsa_fault(203, reportErrors, at, result);
      sequence->baseCharacters = ringOpen(last);
      vhsa_set_none(result);
      return kAnswerContinue;
    }
    case 21: return vhsa_list_rule<SequenceCharacter>(nullptr, top, result);
    case 22: return vhsa_list_rule<SequenceCharacter>(top - 2, top, result);
    case 23:  // character_range: sequence_character
      *result = *top;
      return kAnswerContinue;
    case 24: {  // character_range: sequence_character '-' sequence_character
      auto* from = vhsa_record_of<SequenceCharacter>(top - 2);
      auto* to = vhsa_record_of<SequenceCharacter>(top);
      if (from == nullptr || to == nullptr) {
        vhsa_set_none(result);
        return kAnswerContinue;
      }
      if (from->kind != 0 || to->kind != 0 || from->bytes[0] > to->bytes[0]) {
        return vhsa_fault(85, reportErrors, at - 1, result);
      }
      from->kind = 2;
      from->to = to->bytes[0];
      vhsa_set_pointer(result, from);
      return kAnswerContinue;
    }
    case 25: return vhsa_list_rule<SequenceChangeElement>(nullptr, top, result);
    case 26: return vhsa_list_rule<SequenceChangeElement>(top - 2, top, result);
    case 27: {  // character_modification: sequence_character modification_operator ...
      auto* first = vhsa_record_of<SequenceCharacter>(top - 2);
      auto* second = vhsa_record_of<SequenceCharacter>(top);
      const ParserValue* relation = top - 1;
      if (first == nullptr || second == nullptr || relation->kind != kPhraseCode) {
        vhsa_set_none(result);
        return kAnswerContinue;
      }
      SequenceChangeElement* element = vh_new_sequence_change_element();
      element->firstKind = first->kind;
      element->first[0] = first->bytes[0];
      element->first[1] = first->bytes[1];
      element->relation = relation->first.integer;
      element->secondTwoBytes = second->kind;
      element->second[0] = second->bytes[0];
      element->second[1] = second->bytes[1];
      element->location = first->location;
      vhsa_set_pointer(result, element);
      return kAnswerContinue;
    }
    case 28: {  // sequence_character: STRING of one or two characters
      const std::int32_t length = vhsa_length(top);
      if (length != 1 && length != 2) return vhsa_fault(91, reportErrors, at, result);
      SequenceCharacter* character = vh_new_sequence_character();
      character->kind = length - 1;
      character->bytes[0] = static_cast<unsigned char>(vhsa_text(top)[0]);
      if (length == 2) character->bytes[1] = static_cast<unsigned char>(vhsa_text(top)[1]);
      character->location = vhsa_position(at);
      vhsa_set_pointer(result, character);
      return kAnswerContinue;
    }
    case 29: return vhsa_error_rule(91, reportErrors, at, result);
    case 30: {  // sequence_start: the definition, named by the phrase below
      vhsa_set_none(result);
      AlternateSequence* made = vh_new_alternate_sequence();
      made->location = vhsa_position(at);
      if (top->kind == kValueWord) {
        made->nameLength = vhsa_length(top);
        made->name = vhsa_text(top);
      }
      if (task->alternateSequencesTail == nullptr) task->alternateSequences = made;
      else task->alternateSequencesTail->next = made;
      task->alternateSequencesTail = made;
      return kAnswerContinue;
    }
    case 31: vhsa_set_code(result, kPhraseCode, 0); return kAnswerContinue;  // EQ
    case 32: vhsa_set_code(result, kPhraseCode, 2); return kAnswerContinue;  // GT
    case 33: vhsa_set_code(result, kPhraseCode, 1); return kAnswerContinue;  // LT
    case 34: return vhsa_error_rule(94, reportErrors, at, result);
    case 35:  // null_character_spec: character_range_list
      *result = *top;
      return kAnswerContinue;
    case 36: vhsa_set_code(result, kPhraseCode, 1); return kAnswerContinue;  // NONPRINTABLE
    case 37: vhsa_set_code(result, kPhraseCode, 2); return kAnswerContinue;  // NONDICTIONARY
    case 38: vhsa_set_code(result, kPhraseCode, 1); return kAnswerContinue;  // HIGH
    case 39: vhsa_set_code(result, kPhraseCode, 2); return kAnswerContinue;  // LOW
    case 40:  // sequence_name_word: WORD
      if (top->kind != kValueWord) return vhsa_fault(472, reportErrors, at, result);
      *result = *top;
      return kAnswerContinue;
    default:  // sequence_name_word: error
      return vhsa_error_rule(120, reportErrors, at, result);
  }
}
