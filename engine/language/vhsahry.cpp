// The /HIERARCHY statement; see vhsahry.h.
//
// Parents and children are gathered in rings addressed by their last element while the statement
// is parsed; the definition cuts each ring open at its first element, so that the lists keep the
// written order.
#include "engine/language/vhsahry.h"

#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/AggregationDefinitions.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/language/vhkw.h"
#include "engine/language/vhsaexp.h"
#include "engine/language/vhsaval.h"
#include "engine/language/vhsymb.h"
#include "common/MessageFormatting/MessageRecord.h"

namespace {

constexpr int kHierarchyMsgNameMissing = 120;        // PNMIV
constexpr int kHierarchyMsgUnexpectedToken = 132;    // PUPAR
constexpr int kHierarchyMsgExpectingInteger = 235;   // PEXIN
constexpr int kHierarchyMsgExpectingKeyword = 2205;  // EXINDTKW
constexpr int kMsgInvalidParent = 2221;      // INVHRPAR
constexpr int kMsgInvalidChild = 2223;       // INVHRCLD
constexpr int kTokenHigh = 493;
constexpr int kTokenOffspring = 576;

// Rules of grammars/hierarchy.y after the five frame rules.
enum HierarchyRule {
  kHierarchyDefinition = 6,  // hierarchy_definition: simple_name parent_list
  kFirstParent,              // parent_list: parent_entry
  kNextParent,               // parent_list: parent_list parent_entry
  kParent,                   // parent_entry: PARENT parent_value child_list
  kParentError,              // parent_entry: error
  kParentValue,              // parent_value: constant_value
  kNoParentValue,            // parent_value: error
  kFirstChild,               // child_list: child_entry
  kNextChild,                // child_list: child_list ',' child_entry
  kChild,                    // child_entry: offspring_keyword child_value skip_levels_option
  kOffspring,                // offspring_keyword: OFFSPRING
  kNoOffspring,              // offspring_keyword: error
  kSingleChild,              // child_value: member_value
  kRangeChild,               // child_value: LOW member_value high_keyword member_value
  kNoChild,                  // child_value: error
  kHigh,                     // high_keyword: HIGH
  kNoHigh,                   // high_keyword: error
  kNamedMember,              // member_value: simple_name
  kConstantMember,           // member_value: constant_value
  kString,                   // constant_value: STRING
  kBits,                     // constant_value: BIT_STRING
  kNumber,                   // constant_value: NUMBER
  kNoSkip,                   // skip_levels_option: (empty)
  kSkip,                     // skip_levels_option: SKIPLEVELS skip_count
  kSkipCount,                // skip_count: NUMBER
  kNoSkipCount,              // skip_count: error
  kHierarchyName,            // simple_name: WORD
  kHierarchyNoName,          // simple_name: error
};

// Links element behind the ring's last element (none: a new ring); answers the new last.
template <typename T, T* T::*link>
T* addToRing(T* last, T* element) {
  if (element == nullptr) return last;
  if (last == nullptr) {
    element->*link = element;
  } else {
    element->*link = last->*link;
    last->*link = element;
  }
  return element;
}

// The first element of a ring addressed by its last, the ring cut open.
template <typename T, T* T::*link>
T* openRing(T* last) {
  if (last == nullptr) return nullptr;
  T* first = last->*link;
  last->*link = nullptr;
  return first;
}

int expectingKeyword(int token, int* reportErrors, const SourceLocation* at,
                     ParserValue* result) {
  vhsa_set_none(result);
  if (*reportErrors != 0) {
    const char* spelling = nullptr;
    int length = 0;
    vhkw_spelling(token, &spelling, &length);
    vhperr(kHierarchyMsgExpectingKeyword, 32, at, 1, kInsertText, spelling, length);
    *reportErrors = 0;
  }
  return kAnswerError;
}

}  // namespace

int vhsahry(void* target, int rule, ParserValue* top, SourceLocation* at, int* reportErrors,
            ParserValue* result, void*, void*) {
  auto* task = static_cast<TaskDefinition*>(target);
  if (rule < 1 || rule > kHierarchyNoName) vhinterr("vhsahry", 1);
  int answer = kAnswerContinue;
  if (vhsa_frame_rule(rule, top, at, reportErrors, result, &answer)) return answer;
  using R = ExpressionRule;
  switch (rule) {
    case kHierarchyDefinition: {
      vhsa_set_none(result);
      auto* hierarchy = vhsa_new_record<HierarchyDefinition>();
      const ParserValue* name = top - 1;
      if (name->kind == kValueWord) {
        hierarchy->name = vhsa_counted_text(name);
        hierarchy->nameLocation = vhsa_position(at - 1);
        std::int32_t level = 1;
        vhsymb_define(vhsa_length(name), vhsa_text(name), hierarchy, kSymbolHierarchy, &level);
      }
      hierarchy->parents = openRing<HierarchyParent, &HierarchyParent::nextParent>(
          vhsa_record_of<HierarchyParent>(top));
      if (task->hierarchiesTail == nullptr) {
        task->hierarchies = hierarchy;
      } else {
        task->hierarchiesTail->nextHierarchyDefinition = hierarchy;
      }
      task->hierarchiesTail = hierarchy;
      return kAnswerContinue;
    }
    case kFirstParent:
    case kNextParent:
      vhsa_set_pointer(result,
                       addToRing<HierarchyParent, &HierarchyParent::nextParent>(
                           rule == kNextParent ? vhsa_record_of<HierarchyParent>(top - 1) : nullptr,
                           vhsa_record_of<HierarchyParent>(top)));
      return kAnswerContinue;
    case kParent: {
      auto* parent = vhsa_new_record<HierarchyParent>();
      parent->value = vhsa_record_of<ValueSpec>(top - 1);
      if (parent->value == nullptr) {
        // A parent whose value was in error keeps a constant without its operand.
        parent->value = vhsa_new_record<ValueSpec>();
        parent->value->valueKind = 1;
      }
      parent->children =
          openRing<HierarchyChild, &HierarchyChild::nextChild>(vhsa_record_of<HierarchyChild>(top));
      vhsa_set_pointer(result, parent);
      return kAnswerContinue;
    }
    case kParentError:
      return vhsa_error_rule(kHierarchyMsgUnexpectedToken, reportErrors, at, result);
    case kParentValue:
      *result = *top;
      return kAnswerContinue;
    case kSingleChild:
    case kRangeChild: {
      auto* child = vhsa_new_record<HierarchyChild>();
      if (rule == kSingleChild) {
        child->childKind = kHierarchyChildValue;
        child->value = vhsa_record_of<ValueSpec>(top);
      } else {
        child->childKind = kHierarchyChildRange;
        child->value = vhsa_record_of<ValueSpec>(top - 2);
        child->highValue = vhsa_record_of<ValueSpec>(top);
      }
      vhsa_set_pointer(result, child);
      return kAnswerContinue;
    }
    case kNoParentValue:
      return vhsa_error_rule(kMsgInvalidParent, reportErrors, at, result);
    case kFirstChild:
    case kNextChild:
      vhsa_set_pointer(result,
                       addToRing<HierarchyChild, &HierarchyChild::nextChild>(
                           rule == kNextChild ? vhsa_record_of<HierarchyChild>(top - 2) : nullptr,
                           vhsa_record_of<HierarchyChild>(top)));
      return kAnswerContinue;
    case kChild: {
      auto* child = vhsa_record_of<HierarchyChild>(top - 1);
      if (child != nullptr && top->kind == kPhraseCode) child->skipLevels = top->first.integer;
      vhsa_set_pointer(result, child);
      return kAnswerContinue;
    }
    case kOffspring:
    case kHigh:
    case kNoSkip:
      return vhsa_answer_none(result);
    case kNoOffspring:
      return expectingKeyword(kTokenOffspring, reportErrors, at, result);
    case kNoHigh:
      return expectingKeyword(kTokenHigh, reportErrors, at, result);
    case kNoChild:
      return vhsa_error_rule(kMsgInvalidChild, reportErrors, at, result);
    case kNamedMember:
      if (top->kind != kValueWord) return vhsa_answer_none(result);
      return vhsa_expression(R::kField, top, at, reportErrors, result);
    case kConstantMember:
      *result = *top;
      return kAnswerContinue;
    case kString:
      return vhsa_expression(R::kString, top, at, reportErrors, result);
    case kBits:
      return vhsa_expression(R::kBits, top, at, reportErrors, result);
    case kNumber:
      return vhsa_expression(R::kNumber, top, at, reportErrors, result);
    case kSkip:
      *result = *top;
      return kAnswerContinue;
    case kSkipCount:
      if (top->kind != kValueInteger) {
        return vhsa_fault(kHierarchyMsgExpectingInteger, reportErrors, at, result);
      }
      return vhsa_answer_code(result, top->first.integer);
    case kNoSkipCount:
      return vhsa_error_rule(kHierarchyMsgExpectingInteger, reportErrors, at, result);
    case kHierarchyName: return vhsa_simple_name(top, at, reportErrors, result);
    default:  // kHierarchyNoName
      return vhsa_error_rule(kHierarchyMsgNameMissing, reportErrors, at, result);
  }
}
