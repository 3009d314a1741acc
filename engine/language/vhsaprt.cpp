// The statement /PARTITION; see vhsaprt.h. Rule numbers are those of grammars/partition.y.
#include "engine/language/vhsaprt.h"

#include <cfloat>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/PartitionSchemeFuntions.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/language/vhsaval.h"
#include "engine/language/vhscan.h"
#include "engine/language/vhsymb.h"

namespace {

constexpr std::int32_t kSymbolPartitionScheme = 12;
// The phrase kinds 32, 33 and 35 mark values built by the rules here, so that a later rule can
// tell a finished phrase from the empty value left by an error or an omitted option.
constexpr std::int32_t kPartitionUnitPhrase = 32;  // first: a unit code
constexpr std::int32_t kSizePhrase = 33;    // first: a RandomChunkSize
constexpr std::int32_t kMethodPhrase = 35;  // first: distribution details; second: the kind

// Passes a unit code up under its own kind; size() tests that kind before it looks up the factor.
int unit(ParserValue* result, std::int32_t code) {
  vhsa_set_code(result, kPartitionUnitPhrase, code);
  return kAnswerContinue;
}

// A size: the number times the unit's factor (bytes and records as written); above 0.
int size(const ParserValue* number, const ParserValue* unitPhrase, const SourceLocation* at,
         const int* reportErrors, ParserValue* result) {
  // Cleared first, so the early return below hands on an empty value instead of a half-built size.
  vhsa_set_none(result);
  if (unitPhrase->kind != kPartitionUnitPhrase)
    return kAnswerContinue;  // the unit's error is reported
  const std::int32_t code = unitPhrase->first.integer;
  const double factor = vhsa_unit_factor(code);
  double value = 0;
  // The bound is tested by division, before multiplying, so the product cannot overflow a double.
  // With a factor of 1024, for instance, 4 gives 4096. The negated comparison rejects zero,
  // negative numbers and NaN alike.
  if (!vhsa_number_as_double(number, &value) || value > DBL_MAX / factor || !(value * factor > 0)) {
    return vhsa_fault(2386, reportErrors, at, result);
  }
  RandomChunkSize* chunk = nullptr;
  vh_new_random_chunk_size(&chunk);
  chunk->chunkSize = value * factor;
  // The factor is already in chunkSize, so the unit written is dropped: a size in GIGABYTES (code
  // 5) is stored as bytes. Only records keep their own unit.
  chunk->chunkUnit = code == kSizeUnitRecords ? kSizeUnitRecords : kSizeUnitBytes;
  vhsa_set_pointer(result, chunk);
  // Set after vhsa_set_pointer, so that this kind is the one that stands; rules 6 and 10 recognise
  // a size by it.
  result->kind = kSizePhrase;
  return kAnswerContinue;
}

// Packs a distribution for rule 6: kind 0 is RANDOM, 1 BYFIELD and 2 BYCONDITION. The kind tells
// what details points to; for BYFIELD it is null.
int method(ParserValue* result, std::int32_t kind, void* details) {
  vhsa_set_pointer(result, details);
  result->kind = kMethodPhrase;
  result->second.integer = kind;
  return kAnswerContinue;
}

}  // namespace

int vhsaprt(void* target, int rule, ParserValue* top, SourceLocation* at, int* reportErrors,
            ParserValue* result, void*, void*) {
  auto* task = static_cast<TaskDefinition*>(target);
  // Checked before the dispatch, because the default case would otherwise report an impossible
  // rule number as a user error 238.
  if (rule < 1 || rule > 34) vhinterr("vhsaprt", 1);
  int answer = kAnswerContinue;
  // Rules 1 to 5 have no case below and rely on being answered here; unanswered, they would end in
  // the default case as error 238.
  if (vhsa_frame_rule(rule, top, at, reportErrors, result, &answer)) return answer;
  switch (rule) {
    case 6: {  // partition_name partition_method partition_size_option
      vhsa_set_none(result);
      const ParserValue* name = top - 2;
      const ParserValue* distribution = top - 1;
      // Tested before anything is allocated or defined, so a statement with a bad name or method
      // leaves no entry in the symbol table or on the task.
      if (name->kind != kValueWord || distribution->kind != kMethodPhrase) return kAnswerError;
      PartitionScheme* scheme = nullptr;
      vh_new_partition_scheme(&scheme);
      // The characters are not copied here; the scheme holds the pointer from vhsa_text, which
      // must stay valid as long as the scheme is used.
      scheme->schemeName = CountedText{vhsa_length(name), const_cast<char*>(vhsa_text(name))};
      scheme->distribution = distribution->second.integer;
      scheme->distributionDetails = distribution->first.pointer;
      PartitionSizeOption* option = nullptr;
      // Allocated even when neither size nor count was written; sizeKind then keeps its initial
      // value. Otherwise 1 means sizeValue.size is set and 2 means sizeValue.count.
      vh_new_partition_size_option(&option);
      if (top->kind == kSizePhrase) {
        option->sizeKind = 1;
        option->sizeValue.size = static_cast<RandomChunkSize*>(top->first.pointer);
      } else if (top->kind == kPhraseCode) {
        option->sizeKind = 2;
        option->sizeValue.count = top->first.integer;
      }
      scheme->sizeOption = option;
      std::int32_t level = 1;
      vhsymb_define(scheme->schemeName.length, scheme->schemeName.data, scheme,
                    kSymbolPartitionScheme, &level);
      // Appending at the tail keeps the schemes in statement order. Head and tail must be null
      // together, since only the tail is tested.
      if (task->partitionSchemesTail == nullptr) task->partitionSchemes = scheme;
      else task->partitionSchemesTail->nextScheme = scheme;
      task->partitionSchemesTail = scheme;
      return kAnswerContinue;
    }
    case 7: vhsa_set_none(result); return kAnswerContinue;  // no restriction
    // Faults are placed at the number (at - 1), not at the unit that follows it.
    case 8: return size(top - 1, top, at - 1, reportErrors, result);  // PARTITIONSIZE
    case 9:  // PARTITIONCOUNT NUMBER: an integer of at least 1
      if (top->kind != kValueInteger || top->first.integer < 1) {
        return vhsa_fault(2410, reportErrors, at, result);
      }
      // A count travels as kPhraseCode and a size as kSizePhrase, which is how rule 6 tells them
      // apart.
      vhsa_set_code(result, kPhraseCode, top->first.integer);
      return kAnswerContinue;
    case 10: {  // RANDOM random_size_option: no size is size 0, unit 0
      RandomChunkSize* chunk = top->kind == kSizePhrase
                                   ? static_cast<RandomChunkSize*>(top->first.pointer)
                                   : nullptr;
      // RANDOM always gets a details record, so code handling kind 0 need not test for null.
      if (chunk == nullptr) vh_new_random_chunk_size(&chunk);
      return method(result, 0, chunk);
    }
    case 11: {  // BYCONDITION partition_condition_list unselected_records_option noempty_option
      ConditionDistribution* details = nullptr;
      vh_new_condition_distribution(&details);
      details->conditionList = vhsa_has_pointer(top - 2)
                                   ? static_cast<PartitionConditionList*>((top - 2)->first.pointer)
                                   : nullptr;
      if (vhsa_has_pointer(top - 1)) {
        details->unselectedRecords = static_cast<UnselectedRecordsItem*>((top - 1)->first.pointer);
      } else {
        // Without the phrase a fresh item is attached, so unselectedRecords is set either way;
        // targetNamed is set to 1 only by rule 24.
        vh_new_unselected_records_item(&details->unselectedRecords);
      }
      // The sense is inverted: NOEMPTY arrives as a code and gives 0, its absence gives 1.
      details->keepEmpty = top->kind == kPhraseCode ? 0 : 1;
      return method(result, 2, details);
    }
    case 12: return method(result, 1, nullptr);  // BYFIELD
    case 13: return vhsa_error_rule(2407, reportErrors, at, result);
    case 14: vhsa_set_none(result); return kAnswerContinue;  // RANDOM without a size
    case 15: return size(top - 1, top, at - 1, reportErrors, result);
    // Rule 16 starts the list and rule 17 extends the one two symbols back, before the separator.
    case 16: case 17: {  // the condition names, in text order
      auto* list = rule == 17 && vhsa_has_pointer(top - 2)
                       ? static_cast<PartitionConditionList*>((top - 2)->first.pointer)
                       : nullptr;
      if (list == nullptr) {
        // The tail is read straight after this allocation, so the list depends on the block
        // starting out zeroed.
        list = static_cast<PartitionConditionList*>(vhgtmps(sizeof(PartitionConditionList)));
      }
      // A condition that is not a word adds nothing, but the list still passes on with the names
      // gathered so far.
      if (top->kind == kValueWord) {
        PartitionCondition* condition = nullptr;
        vh_new_partition_condition(&condition);
        condition->nameLength = vhsa_length(top);
        condition->name = vhsa_text(top);
        if (list->tail == nullptr) list->head = condition;
        else list->tail->next = condition;
        list->tail = condition;
      }
      vhsa_set_pointer(result, list);
      return kAnswerContinue;
    }
    case 18: vhsa_set_none(result); return kAnswerContinue;  // no UNSELECTEDRECORDS
    case 19: *result = *top; return kAnswerContinue;
    case 20: vhsa_set_none(result); return kAnswerContinue;  // no NOEMPTY
    case 21: vhsa_set_code(result, kPhraseCode, 1); return kAnswerContinue;
    case 22:  // partition_name: WORD
      if (top->kind != kValueWord) return vhsa_fault(472, reportErrors, at, result);
      *result = *top;
      return kAnswerContinue;
    case 23: return vhsa_error_rule(120, reportErrors, at, result);
    case 24: {  // unselected_target_start WORD: the target's name, read as a free item
      UnselectedRecordsItem* item = nullptr;
      vh_new_unselected_records_item(&item);
      item->targetNamed = 1;
      item->nameLength = vhsa_length(top);
      item->name = vhsa_text(top);
      vhsa_set_pointer(result, item);
      return kAnswerContinue;
    }
    case 25:  // unselected_target_start: the next token is a free item
      // Must run before the target's name is read, because it changes how the lexer takes the next
      // token; rule 24 then receives that name as a WORD.
      vhlxa_raise_list_count();
      vhsa_set_none(result);
      return kAnswerContinue;
    case 26: return unit(result, kSizeUnitRecords);
    case 27: case 30: *result = *top; return kAnswerContinue;
    case 28: return unit(result, 5);  // GIGABYTES
    case 29: return unit(result, 6);  // TERABYTES
    case 31: return unit(result, kSizeUnitBytes);
    case 32: return unit(result, 3);  // KILOBYTES
    case 33: return unit(result, 4);  // MEGABYTES
    default: return vhsa_error_rule(238, reportErrors, at, result);  // 34
  }
}
