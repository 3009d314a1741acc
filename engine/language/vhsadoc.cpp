// The /DOCUMENTATION statement; see vhsadoc.h.
#include "engine/language/vhsadoc.h"

#include "engine/api/vherrframe.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/language/vhsalog.h"
#include "engine/language/vhsaval.h"

namespace {

constexpr int kMsgExpectingElement = 973;  // EXDOCELEMENT

// Rules of grammars/documentation.y after the five frame rules.
enum DocumentationRule {
  kDocumentationBody = 6,  // documentation_body: documentation_item_list
  kFirstItem,              // documentation_item_list: documentation_item
  kNextItem,            // documentation_item_list: documentation_item_list ',' documentation_item
  kText,                // documentation_item: repeat_count STRING
  kNewLine,             // documentation_item: repeat_count NEWLINE
  kNoElement,           // documentation_item: repeat_count error
  kOnce,                // repeat_count: (empty)
  kDocumentationCount,  // repeat_count: NUMBER
};

LayoutItem* itemOfPhrase(const ParserValue* value) {
  return vhsa_has_pointer(value) ? static_cast<LayoutItem*>(value->first.pointer) : nullptr;
}

}  // namespace

int vhsadoc(void* target, int rule, ParserValue* top, SourceLocation* at, int* reportErrors,
            ParserValue* result, void*, void*) {
  auto* task = static_cast<TaskDefinition*>(target);
  if (rule < 1 || rule > kDocumentationCount) vhinterr("vhsadoc", 1);
  int answer = kAnswerContinue;
  if (vhsa_frame_rule(rule, top, at, reportErrors, result, &answer)) return answer;
  switch (rule) {
    case kDocumentationBody: {
      // The items form a ring addressed by the last one: cut it open at the first.
      vhsa_set_none(result);
      LayoutItem* last = itemOfPhrase(top);
      if (last != nullptr && task->documentation != nullptr) {
        task->documentation->documentationLines = last->next;
        last->next = nullptr;
      }
      return kAnswerContinue;
    }
    case kFirstItem:
    case kNextItem: {
      LayoutItem* item = itemOfPhrase(top);
      LayoutItem* last = rule == kNextItem ? itemOfPhrase(top - 2) : nullptr;
      if (item != nullptr) {
        if (last == nullptr) {
          item->next = item;
        } else {
          item->next = last->next;
          last->next = item;
        }
        last = item;
      }
      vhsa_set_pointer(result, last);
      return kAnswerContinue;
    }
    case kText:
    case kNewLine:
      vhsa_set_pointer(result, vhsa_documentation_line(top - 1, top, at, rule == kText));
      return kAnswerContinue;
    case kNoElement:
      return vhsa_error_rule(kMsgExpectingElement, reportErrors, at, result);
    case kOnce:
      return vhsa_answer_none(result);
    default:  // kDocumentationCount: passed on as the lexer gave it
      *result = *top;
      return kAnswerContinue;
  }
}
