// The /DIMENSIONSET statement; see vhsadim.h.
//
// Groups, dimensions, hierarchy references, pruning items, label items and orphan items are
// gathered in rings addressed by their last element while the statement is parsed; the phrase
// that holds a list cuts its ring open at the first element, so that every list keeps the
// written order. The label expressions are the shared value productions (vhsaexp).
#include "engine/language/vhsadim.h"

#include "engine/api/vherrframe.h"
#include "engine/definitions/AggregationDefinitions.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/language/vhsaexp.h"
#include "engine/language/vhsaval.h"
#include "engine/language/vhsymb.h"
#include "engine/language/vhsymref.h"

namespace {

constexpr int kMsgOptionTwice = 88;          // PDPQL
constexpr int kMsgExpectingOpen = 105;       // PEXOP
constexpr int kMsgNameMissing = 120;         // PNMIV
constexpr int kDimensionSetMsgUnexpectedToken = 132;   // PUPAR
constexpr int kDimensionSetMsgExpectingInteger = 235;  // PEXIN
constexpr int kMsgInvalidLevel = 2229;       // INVHRLVL

// Rules of grammars/dimensionset.y after the five frame rules, up to the value productions.
enum DimensionSetRule {
  kDimensionSetDefinition =
      6,              // dimension_set_definition: name aggregation_kind dimension_set_options
  kSetName,           // dimension_set_name: simple_name
  kName,              // simple_name: WORD
  kNoName,            // simple_name: error
  kCube,              // aggregation_kind: CUBE dimension_group
  kRollup,            // aggregation_kind: ROLLUP dimension_group
  kSubcube,           // aggregation_kind: SUBCUBE subcube_list
  kNoKind,            // aggregation_kind: error
  kFirstSubcube,      // subcube_list: subcube
  kNextSubcube,       // subcube_list: subcube_list ',' subcube
  kSubcubeGroup,      // subcube: subcube_name_option dimension_group
  kUnnamedSubcube,    // subcube_name_option: (empty)
  kNamedSubcube,      // subcube_name_option: simple_name
  kGroup,             // dimension_group: group_open dimension_list_option group_close
  kNoGroup,           // dimension_group: error
  kGroupOpen,         // group_open: '('
  kNoGroupOpen,       // group_open: error
  kGroupClose,        // group_close: ')'
  kNoGroupClose,      // group_close: error
  kNoDimensions,      // dimension_list_option: (empty)
  kDimensions,        // dimension_list_option: dimension_list
  kFirstDimension,    // dimension_list: dimension
  kNextDimension,     // dimension_list: dimension_list ',' dimension
  kDimension,         // dimension: dimension_field hierarchy_list_option
  kNoDimension,       // dimension: error
  kDimensionField,    // dimension_field: WORD
  kNoDimensionField,  // dimension_field: error
  kNoHierarchies,     // hierarchy_list_option: (empty)
  kHierarchies,       // hierarchy_list_option: hierarchy_list
  kFirstHierarchy,    // hierarchy_list: hierarchy_reference
  kNextHierarchy,     // hierarchy_list: hierarchy_list hierarchy_reference
  kHierarchy,         // hierarchy_reference: HIERARCHY simple_name prune_list_option
  kNoPruning,         // prune_list_option: (empty)
  kPruning,           // prune_list_option: prune_list
  kFirstPrune,        // prune_list: prune_item
  kNextPrune,         // prune_list: prune_list prune_item
  kPruneItem,         // prune_item: include_or_omit prune_level
  kPruneNumbered,     // prune_level: LEVEL level_number
  kPruneAnchored,     // prune_level: level_anchor level_offset_option
  kRoot,              // level_anchor: ROOT
  kLeaf,              // level_anchor: LEAF
  kNoOffset,          // level_offset_option: (empty)
  kPlusOffset,        // level_offset_option: '+' level_offset
  kMinusOffset,       // level_offset_option: '-' level_offset
  kLevelNumber,       // level_number: NUMBER
  kNoLevelNumber,     // level_number: error
  kLevelOffset,       // level_offset: NUMBER
  kNoLevelOffset,     // level_offset: error
  kInclude,           // include_or_omit: INCLUDE
  kOmit,              // include_or_omit: OMIT
  kNoOptions,         // dimension_set_options: (empty)
  kOptions,           // dimension_set_options: dimension_set_option_list
  kFirstOption,       // dimension_set_option_list: dimension_set_option
  kNextOption,        // dimension_set_option_list: dimension_set_option_list option
  kLabels,            // dimension_set_option: ALLVALUELABELS label_item_list
  kOrphans,           // dimension_set_option: ORPHANVALUES orphan_item_list
  kFirstLabel,        // label_item_list: label_item
  kNextLabel,         // label_item_list: label_item_list label_item
  kLabelItem,         // label_item: dimension_field expression
  kFirstOrphan,       // orphan_item_list: orphan_item
  kNextOrphan,        // orphan_item_list: orphan_item_list orphan_item
  kOrphanItem,        // orphan_item: simple_name include_or_omit warn_option
  kNoOrphanItem,      // orphan_item: error
  kWarn,              // warn_option: WARN
  kNoWarn,            // warn_option: NOWARN
  kDimensionSetFirstValueRule,  // expression: term ... the value productions
  kDimensionSetLastRule = 112,
};

using R = ExpressionRule;
// The value productions from expression: term on, in rule order.
constexpr ExpressionRule kDimensionSetValueRules[] = {
    R::kPassOn, R::kAddWithOperator, R::kPlusCode, R::kMinusCode,       // 71-74 expression
    R::kPassOn, R::kMultiply, R::kDivide,                               // 75-77 term
    R::kField, R::kSideField, R::kNumber, R::kString, R::kRepeatedString,  // 78-82 factor
    R::kBits, R::kRepeatedBits, R::kNull, R::kPassOn, R::kSigned,       // 83-87
    R::kParenthesized, R::kFactorError,                                 // 88 89
    R::kPlusCode, R::kMinusCode,                                        // 90 91 sign
    R::kPassOn, R::kNothing,                                            // 92 repeat_count, 93
    R::kNothing, R::kCloseError,                                        // 94 95 close_parenthesis
    R::kFunctionCall,                                                   // 96
    R::kWordReference, R::kKeywordReference, R::kKeywordReference,      // 97-99 field_reference
    R::kSide1, R::kSide1, R::kSide2, R::kSide2,                         // 100-103 side
    R::kPassOn, R::kKeywordReference, R::kKeywordReference,             // 104-106 function_name
    R::kNothing, R::kOpenError,                                         // 107 108 function_open
    R::kNoArguments, R::kPassOn, R::kFirstArgument, R::kNextArgument,   // 109-112
};
static_assert(kDimensionSetFirstValueRule == 71 &&
              sizeof(kDimensionSetValueRules) / sizeof(kDimensionSetValueRules[0]) ==
                  kDimensionSetLastRule - kDimensionSetFirstValueRule + 1);

// Links element behind the ring's last element (none: a new ring); answers the new last.
template <typename T, T* T::*link>
int addToRing(const ParserValue* lastPhrase, const ParserValue* elementPhrase,
              ParserValue* result) {
  T* last = lastPhrase != nullptr ? vhsa_record_of<T>(lastPhrase) : nullptr;
  T* element = vhsa_record_of<T>(elementPhrase);
  if (element != nullptr) {
    if (last == nullptr) {
      element->*link = element;
    } else {
      element->*link = last->*link;
      last->*link = element;
    }
    last = element;
  }
  vhsa_set_pointer(result, last);
  return kAnswerContinue;
}

// The first element of a ring addressed by its last, the ring cut open.
template <typename T, T* T::*link>
T* openRing(const ParserValue* lastPhrase) {
  T* last = vhsa_record_of<T>(lastPhrase);
  if (last == nullptr) return nullptr;
  T* first = last->*link;
  last->*link = nullptr;
  return first;
}

NameReference* nameOf(const ParserValue* word) {
  if (word->kind != kValueWord) return nullptr;
  NameReference* reference = nullptr;
  vhsymref_new(&reference, vhsa_length(word), vhsa_text(word));
  return reference;
}

// The end of the statement: the groups numbered in order; a named set with named groups enters
// its name as an aggregation group at level 1 and the groups' names under it at level 2.
void finishSet(DimensionSet* set) {
  std::int32_t ordinal = 1;
  bool entered = false;
  for (AggregationGroup* group = set->groups; group != nullptr;
       group = group->nextGroup, ++ordinal) {
    group->groupNumber = ordinal;
    if (set->name.length == 0) continue;
    group->ordinal = ordinal;
    if (group->name.length == 0) continue;
    if (!entered) {
      std::int32_t level = 1;
      vhsymb_define(set->name.length, set->name.data, set, kSymbolAggregationGroup, &level);
      entered = true;
    }
    std::int32_t level = 2;
    vhsymb_define(group->name.length, group->name.data, group, kSymbolAggregationGroup, &level);
  }
}

// The option of the set being built: its list once, else message 88 at the keyword.
template <typename T, T* T::*link>
int setOption(T** option, const ParserValue* top, const SourceLocation* at, int* reportErrors,
              ParserValue* result) {
  vhsa_set_none(result);
  if (*option != nullptr) {
    vhsa_report(kMsgOptionTwice, reportErrors, at - 1);
    return kAnswerError;
  }
  *option = openRing<T, link>(top);
  return kAnswerContinue;
}

// The phrases the grammar gives the label, pruning, orphan and hierarchy-list rules: records
// (none when absent) and codes (none after a refused level), or phrases skipped after their own
// production failed.
enum PhraseShape { kAnyPhrase, kRecordPhrase, kCodePhrase };

bool fits(const ParserValue* value, PhraseShape shape) {
  if (shape == kAnyPhrase || value->kind == kPhraseSkipped) return true;
  if (value->kind == kPhrasePointer) {
    return shape == kRecordPhrase || value->first.pointer == nullptr;
  }
  return shape == kCodePhrase && value->kind == kPhraseCode;
}

// The generated module of each such rule and the shapes of its last two phrases.
struct PhraseCheck {
  int rule;
  const char* module;
  PhraseShape beforeLast;
  PhraseShape last;
};
constexpr const char* kLabelModule = "SemanticActionAggregationLabelItem";
constexpr const char* kPruneModule = "SemanticActionHierarchyPrune";
constexpr const char* kRelativeModule = "SemanticActionHierarchyPruneRelative";
constexpr const char* kOrphanModule = "SemanticActionHierarchyOrphanItem";
constexpr PhraseCheck kPhraseChecks[] = {
    {kFirstLabel, kLabelModule, kAnyPhrase, kRecordPhrase},
    {kNextLabel, kLabelModule, kRecordPhrase, kRecordPhrase},
    {kLabelItem, kLabelModule, kAnyPhrase, kRecordPhrase},
    {kFirstPrune, kPruneModule, kAnyPhrase, kRecordPhrase},
    {kNextPrune, kPruneModule, kRecordPhrase, kRecordPhrase},
    {kPruneItem, kPruneModule, kCodePhrase, kRecordPhrase},
    {kPruneNumbered, kPruneModule, kAnyPhrase, kCodePhrase},
    {kPruneAnchored, kRelativeModule, kCodePhrase, kCodePhrase},
    {kPlusOffset, kRelativeModule, kAnyPhrase, kCodePhrase},
    {kMinusOffset, kRelativeModule, kAnyPhrase, kCodePhrase},
    {kFirstOrphan, kOrphanModule, kAnyPhrase, kRecordPhrase},
    {kNextOrphan, kOrphanModule, kRecordPhrase, kRecordPhrase},
    {kOrphanItem, kOrphanModule, kCodePhrase, kCodePhrase},
    {kFirstHierarchy, "SemanticActionHierarchyRefList1", kAnyPhrase, kRecordPhrase},
    {kNextHierarchy, "SemanticActionHierarchyRefList2", kRecordPhrase, kRecordPhrase},
};

// A phrase of another kind than its rule's grammar makes is an internal error of the rule's
// generated module, numbered by the rule.
void checkPhrases(int rule, const ParserValue* top) {
  for (const PhraseCheck& check : kPhraseChecks) {
    if (check.rule != rule) continue;
    if (!fits(top - 1, check.beforeLast) || !fits(top, check.last)) vhinterr(check.module, rule);
    return;
  }
}

}  // namespace

int vhsadim(void* target, int rule, ParserValue* top, SourceLocation* at, int* reportErrors,
            ParserValue* result, void*, void*) {
  auto* task = static_cast<TaskDefinition*>(target);
  if (rule < 1 || rule > kDimensionSetLastRule) vhinterr("vhsadim", 1);
  int answer = kAnswerContinue;
  if (vhsa_frame_rule(rule, top, at, reportErrors, result, &answer)) return answer;
  if (rule >= kDimensionSetFirstValueRule) {
    return vhsa_expression(kDimensionSetValueRules[rule - kDimensionSetFirstValueRule], top, at,
                           reportErrors, result);
  }
  checkPhrases(rule, top);
  DimensionSet* set = task->dimensionSetsTail;
  switch (rule) {
    case kDimensionSetDefinition:
      vhsa_set_none(result);
      if (set != nullptr) finishSet(set);
      return kAnswerContinue;
    case kSetName: {
      auto* made = vhsa_new_record<DimensionSet>();
      if (top->kind == kValueWord) {
        made->name = vhsa_counted_text(top);
        made->nameLocation = vhsa_position(at);
        std::int32_t level = 1;
        vhsymb_define(vhsa_length(top), vhsa_text(top), made, kSymbolDimensionSet, &level);
      }
      if (set == nullptr) {
        task->dimensionSets = made;
      } else {
        set->nextDimensionSet = made;
      }
      task->dimensionSetsTail = made;
      return vhsa_answer_none(result);
    }
    case kName:
      return vhsa_simple_name(top, at, reportErrors, result);
    case kNoName:
    case kNoDimensionField:
      return vhsa_error_rule(kMsgNameMissing, reportErrors, at, result);
    case kCube:
    case kRollup:
      set->aggregationKind = rule == kCube ? kDimensionSetCube : kDimensionSetRollup;
      set->groups = vhsa_record_of<AggregationGroup>(top);
      return vhsa_answer_none(result);
    case kSubcube:
      set->aggregationKind = kDimensionSetSubcube;
      set->groups = openRing<AggregationGroup, &AggregationGroup::nextGroup>(top);
      return vhsa_answer_none(result);
    case kNoKind:
    case kNoGroup:
    case kNoGroupClose:
    case kNoDimension:
    case kNoOrphanItem:
      return vhsa_error_rule(kDimensionSetMsgUnexpectedToken, reportErrors, at, result);
    case kFirstSubcube:
      return addToRing<AggregationGroup, &AggregationGroup::nextGroup>(nullptr, top, result);
    case kNextSubcube:
      return addToRing<AggregationGroup, &AggregationGroup::nextGroup>(top - 2, top, result);
    case kSubcubeGroup: {
      auto* group = vhsa_record_of<AggregationGroup>(top);
      const ParserValue* name = top - 1;
      if (group != nullptr && name->kind == kValueWord) {
        group->name = vhsa_counted_text(name);
        group->nameLocation = vhsa_position(at - 1);
      }
      *result = *top;
      return kAnswerContinue;
    }
    case kUnnamedSubcube:
    case kGroupOpen:
    case kGroupClose:
    case kNoDimensions:
    case kNoHierarchies:
    case kNoPruning:
    case kNoOptions:
    case kOptions:
    case kFirstOption:
    case kNextOption:
      return vhsa_answer_none(result);
    case kGroup: {
      auto* group = vhsa_new_record<AggregationGroup>();
      group->dimensions =
          openRing<AggregationDimension, &AggregationDimension::nextDimension>(top - 1);
      vhsa_set_pointer(result, group);
      return kAnswerContinue;
    }
    case kNoGroupOpen:
      return vhsa_error_rule(kMsgExpectingOpen, reportErrors, at, result);
    case kNamedSubcube:
    case kDimensions:
    case kHierarchies:
    case kPruning:
    case kDimensionField:
      *result = *top;
      return kAnswerContinue;
    case kFirstDimension:
      return addToRing<AggregationDimension, &AggregationDimension::nextDimension>(nullptr, top,
                                                                                  result);
    case kNextDimension:
      return addToRing<AggregationDimension, &AggregationDimension::nextDimension>(top - 2, top,
                                                                                  result);
    case kDimension: {
      auto* dimension = vhsa_new_record<AggregationDimension>();
      dimension->fieldReference = vhsymref_from_operand(top - 1);
      dimension->fieldLocation = vhsa_position(at - 1);
      dimension->hierarchies =
          openRing<HierarchyReference, &HierarchyReference::nextHierarchy>(top);
      vhsa_set_pointer(result, dimension);
      return kAnswerContinue;
    }
    case kFirstHierarchy:
      return addToRing<HierarchyReference, &HierarchyReference::nextHierarchy>(nullptr, top,
                                                                                result);
    case kNextHierarchy:
      return addToRing<HierarchyReference, &HierarchyReference::nextHierarchy>(top - 1, top,
                                                                                result);
    case kHierarchy: {
      auto* reference = vhsa_new_record<HierarchyReference>();
      reference->hierarchyName = nameOf(top - 1);
      reference->hierarchyLocation = vhsa_position(at - 1);
      reference->pruneItems = openRing<PruneItem, &PruneItem::nextPruneItem>(top);
      reference->orphanHandling = vhsa_new_record<OrphanHandling>();
      reference->orphanHandling->include = 1;
      reference->orphanHandling->warn = 0;
      vhsa_set_pointer(result, reference);
      return kAnswerContinue;
    }
    case kFirstPrune:
      return addToRing<PruneItem, &PruneItem::nextPruneItem>(nullptr, top, result);
    case kNextPrune:
      return addToRing<PruneItem, &PruneItem::nextPruneItem>(top - 1, top, result);
    case kPruneItem: {
      auto* item = vhsa_record_of<PruneItem>(top);
      if (item != nullptr) {
        item->include = vhsa_code_of(top - 1, 1);
        item->itemLocation = vhsa_position(at - 1);
      }
      *result = *top;
      return kAnswerContinue;
    }
    case kPruneNumbered: {
      auto* item = vhsa_new_record<PruneItem>();
      item->levelKind = kPruneLevel;
      item->level = vhsa_code_of(top, 0);
      vhsa_set_pointer(result, item);
      return kAnswerContinue;
    }
    case kPruneAnchored: {
      const std::int32_t anchor = vhsa_code_of(top - 1, kPruneFromRoot);
      const std::int32_t offset = vhsa_code_of(top, 0);
      if ((anchor == kPruneFromRoot && offset < 0) || (anchor == kPruneFromLeaf && offset > 0)) {
        return vhsa_fault(kMsgInvalidLevel, reportErrors, at, result);
      }
      auto* item = vhsa_new_record<PruneItem>();
      item->levelKind = anchor;
      item->level = offset;
      vhsa_set_pointer(result, item);
      return kAnswerContinue;
    }
    case kRoot:
      return vhsa_answer_code(result, kPruneFromRoot);
    case kLeaf:
      return vhsa_answer_code(result, kPruneFromLeaf);
    case kNoOffset:
      return vhsa_answer_none(result);
    case kPlusOffset:
    case kMinusOffset:
      if (top->kind != kPhraseCode) return vhsa_answer_none(result);
      return vhsa_answer_code(result,
                              rule == kPlusOffset ? top->first.integer : -top->first.integer);
    case kLevelNumber:
      if (top->kind != kValueInteger) {
        return vhsa_fault(kDimensionSetMsgExpectingInteger, reportErrors, at, result);
      }
      if (top->first.integer < 1) return vhsa_fault(kMsgInvalidLevel, reportErrors, at, result);
      return vhsa_answer_code(result, top->first.integer);
    case kLevelOffset:
      if (top->kind != kValueInteger) {
        return vhsa_fault(kDimensionSetMsgExpectingInteger, reportErrors, at, result);
      }
      return vhsa_answer_code(result, top->first.integer);
    case kNoLevelNumber:
    case kNoLevelOffset:
      return vhsa_error_rule(kDimensionSetMsgExpectingInteger, reportErrors, at, result);
    case kInclude:
      return vhsa_answer_code(result, 1);
    case kOmit:
      return vhsa_answer_code(result, 0);
    case kLabels:
      return setOption<LabelItem, &LabelItem::nextLabelItem>(&set->labelItems, top, at,
                                                             reportErrors, result);
    case kOrphans:
      return setOption<OrphanItem, &OrphanItem::nextOrphanItem>(&set->orphanItems, top, at,
                                                                reportErrors, result);
    case kFirstLabel:
      return addToRing<LabelItem, &LabelItem::nextLabelItem>(nullptr, top, result);
    case kNextLabel:
      return addToRing<LabelItem, &LabelItem::nextLabelItem>(top - 1, top, result);
    case kLabelItem: {
      auto* label = vhsa_record_of<ValueSpec>(top);
      if (label == nullptr) return vhsa_answer_none(result);
      auto* item = vhsa_new_record<LabelItem>();
      item->field = vhsymref_from_operand(top - 1);
      item->fieldLocation = vhsa_position(at - 1);
      item->label = label;
      item->labelLocation = vhsa_position(at);
      vhsa_set_pointer(result, item);
      return kAnswerContinue;
    }
    case kFirstOrphan:
      return addToRing<OrphanItem, &OrphanItem::nextOrphanItem>(nullptr, top, result);
    case kNextOrphan:
      return addToRing<OrphanItem, &OrphanItem::nextOrphanItem>(top - 1, top, result);
    case kOrphanItem: {
      auto* item = vhsa_new_record<OrphanItem>();
      item->hierarchyName = nameOf(top - 2);
      item->itemLocation = vhsa_position(at - 2);
      item->include = vhsa_code_of(top - 1, 1);
      item->warn = vhsa_code_of(top, 0);
      vhsa_set_pointer(result, item);
      return kAnswerContinue;
    }
    case kWarn:
      return vhsa_answer_code(result, 1);
    default:  // kNoWarn
      return vhsa_answer_code(result, 0);
  }
}
