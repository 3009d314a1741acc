// The statement /XMLEXTRACT; see vhsaxml.h. Rule numbers are those of grammars/xmlextract.y; the
// date mask (rules 25-29) is the field sub-grammar's, run by vhfld60 under its numbers in
// fields.y (105-109). An element or list that failed is carried as an error value and dropped
// where it would be linked in.
#include "engine/language/vhsaxml.h"

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/language/vhdte.h"
#include "engine/language/vhfld60.h"
#include "engine/language/vhsaval.h"
#include "engine/files/vhXmlInput.h"
#include "engine/conversions/vhdatefmt.h"

namespace {

// Builds a tree of XML elements from the bottom up, one grammar reduction per call, and hangs the
// finished layout on the task. Each call finds the symbols of its rule on the value stack, the
// last one at top and earlier ones below it, and leaves a value in result for the enclosing rule.
// Leaves, groups and lists travel as pointers to XmlExtractElement, types and options as small
// codes. A list is handed on by its last element, whose sibling is the first, so the rules that
// close a list read sibling to find its start.
constexpr std::int32_t kErrorValue = 14;
constexpr std::int32_t kTypePhrase = 36;  // first: the type key; second: a date-format node

int errorValue(ParserValue* result) {
  vhsa_set_none(result);
  result->kind = kErrorValue;
  return kAnswerContinue;
}

int elementErrorRule(int number, int* reportErrors, const SourceLocation* at, ParserValue* result) {
  vhsa_report_and_silence(number, reportErrors, at);
  return errorValue(result);
}

// The pair is unpacked by rule 10: the key becomes the leaf's dataType and the node its
// dateFormat, which is null for every type but the DATETIME one.
int type(ParserValue* result, std::int32_t key, void* dateFormat) {
  vhsa_set_code(result, kTypePhrase, key);
  result->second.pointer = dateFormat;
  return kAnswerContinue;
}

// Null stands for any value that carries no element, so callers need no separate test for an error
// value.
XmlExtractElement* elementOf(const ParserValue* value) {
  return vhsa_has_pointer(value) ? static_cast<XmlExtractElement*>(value->first.pointer)
                                 : nullptr;
}

// The ring of a list by its last element; an error value is skipped, and a list of errors only
// is an error value.
int elementListRule(const ParserValue* list, const ParserValue* item, ParserValue* result) {
  XmlExtractElement* last = list != nullptr ? elementOf(list) : nullptr;
  if (XmlExtractElement* element = elementOf(item); element != nullptr) {
    if (last == nullptr) {
      element->sibling = element;
    } else {
      // The new element must take over the link to the first before last is redirected. With A
      // alone, A points to itself; adding B gives B to A and A to B, and B becomes the list's
      // value.
      element->sibling = last->sibling;
      last->sibling = element;
    }
    last = element;
  }
  // A failed item after good ones leaves last as it was, so the list survives; only a list with no
  // good element so far ends here.
  if (last == nullptr) return errorValue(result);
  vhsa_set_pointer(result, last);
  return kAnswerContinue;
}

// A named element with its alias, or none when the name or alias failed.
XmlExtractElement* newXmlElement(const ParserValue* name, const SourceLocation* nameAt,
                                 const ParserValue* alias, const SourceLocation* aliasAt) {
  // An absent alias (rule 14) passes this test and leaves the alias unset; only a failed one
  // rejects the element.
  if (name->kind != kValueWord || alias->kind == kErrorValue) return nullptr;
  XmlExtractElement* element =
      vhxmlinput_new_element(vhsa_text(name), vhsa_length(name), vhsa_position(nameAt));
  if (alias->kind == kValueWord) {
    // The alias points at the token's own text, so that text has to outlive the element.
    element->alias = CountedText{vhsa_length(alias), const_cast<char*>(vhsa_text(alias))};
    element->aliasLocation = vhsa_position(aliasAt);
  }
  return element;
}

}  // namespace

int vhsaxml(void* target, int rule, ParserValue* top, SourceLocation* at, int* reportErrors,
            ParserValue* result, void* reader, void*) {
  auto* task = static_cast<TaskDefinition*>(target);
  if (rule < 1 || rule >= 32) vhinterr("vhsaxml", 1);
  int answer = kAnswerContinue;
  // Rules 1 to 5 have no case in the switch below and would end in its default error, so they have
  // to be answered here.
  if (vhsa_frame_rule(rule, top, at, reportErrors, result, &answer)) return answer;
  if (rule >= 25 && rule <= 29) {
    // The offset maps 25 to 105 and 29 to 109.
    return vhfld60(rule + 80, top, at, reportErrors, result, reader, "vhsaxml");
  }
  switch (rule) {
    case 6: {  // xml_name '{' xml_item_list '}'
      vhsa_set_none(result);
      const ParserValue* name = top - 3;
      XmlExtractElement* last = elementOf(top - 1);
      // The layout is linked in only when both the name and at least one element are good;
      // otherwise the task stays untouched and parsing goes on.
      if (name->kind != kValueWord || last == nullptr) return kAnswerContinue;
      auto* spec = static_cast<XmlExtractSpec*>(vhgtmps(sizeof(XmlExtractSpec)));
      spec->name = CountedText{vhsa_length(name), const_cast<char*>(vhsa_text(name))};
      spec->location = vhsa_position(at - 3);
      // The ring is not cut open: the last element still points to the first, so a walk over
      // elements must stop when it comes round again.
      spec->elements = last->sibling;
      // Appending at the tail keeps the layouts in the order of their statements; a null tail
      // means that this is the first.
      if (task->xmlExtractionsTail == nullptr) task->xmlExtractions = spec;
      else static_cast<XmlExtractSpec*>(task->xmlExtractionsTail)->next = spec;
      task->xmlExtractionsTail = spec;
      return kAnswerContinue;
    }
    case 7: {
      vhsa_set_none(result);
      vhsa_report_and_silence(234, reportErrors, at);
      return kAnswerContinue;
    }
    case 8: return elementListRule(nullptr, top, result);
    case 9: return elementListRule(top - 2, top, result);
    case 10: {  // xml_name xml_alias_option xml_item_type xml_notnullable_option normalize_option
      const ParserValue* itemType = top - 2;
      // The type is tested before the element is created, so a leaf with a bad type is dropped
      // whole.
      if (itemType->kind == kErrorValue) return errorValue(result);
      XmlExtractElement* leaf = newXmlElement(top - 4, at - 4, top - 3, at - 3);
      if (leaf == nullptr) return errorValue(result);
      leaf->dataType = itemType->first.integer;
      leaf->dateFormat = itemType->second.pointer;
      // 2 after NOTNULLABLE, 0 without it (rules 17 and 18).
      leaf->nullability = (top - 1)->first.integer;
      leaf->normalize = top->first.integer;
      vhsa_set_pointer(result, leaf);
      return kAnswerContinue;
    }
    case 11: {  // xml_name xml_alias_option '{' xml_item_list '}' normalize_option
      XmlExtractElement* children = elementOf(top - 2);
      // A group whose elements all failed fails as well, which lets the error pass upwards through
      // nested groups.
      if (children == nullptr) return errorValue(result);
      XmlExtractElement* group = newXmlElement(top - 5, at - 5, top - 4, at - 4);
      if (group == nullptr) return errorValue(result);
      group->children = children->sibling;
      group->normalize = top->first.integer;
      vhsa_set_pointer(result, group);
      return kAnswerContinue;
    }
    case 12: return elementErrorRule(120, reportErrors, at, result);
    case 13: *result = *top; return kAnswerContinue;                      // ALIAS xml_name
    case 14: vhsa_set_none(result); return kAnswerContinue;               // no alias
    case 15: vhsa_set_code(result, kPhraseCode, 1); return kAnswerContinue;  // NORMALIZE
    case 16: vhsa_set_code(result, kPhraseCode, 0); return kAnswerContinue;
    case 17: vhsa_set_code(result, kPhraseCode, 2); return kAnswerContinue;  // NOTNULLABLE
    case 18: vhsa_set_code(result, kPhraseCode, 0); return kAnswerContinue;
    case 19: return type(result, 2, nullptr);   // CHARACTER
    case 20: return type(result, 5, nullptr);   // EN
    case 21: return type(result, 17, nullptr);  // AN
    case 22: {  // DATETIME date_mask
      // A mask that failed arrives with another kind, and its pointer must not be read as a
      // DateMaskRecord.
      if (top->kind != kFieldValueMask) return errorValue(result);
      std::int32_t dataType = 0;
      void* node = nullptr;
      if (vh_new_date_format_value(&dataType, &node,
                                   static_cast<DateMaskRecord*>(top->first.pointer), *reportErrors,
                                   at - 1) == 0) {
        // The error value is stored before the fault is answered, so the enclosing element rule
        // can recognise the failed type and drop the leaf.
        errorValue(result);
        return kAnswerError;
      }
      return type(result, 3, node);
    }
    case 23: return type(result, 2, nullptr);  // no type: character
    case 24: return elementErrorRule(132, reportErrors, at, result);
    case 30:  // xml_name: WORD
      // The lexer also returns a word token for a qualified name such as A.B, with kind
      // kValueNone; it is refused here. A quoted identifier arrives as kValueWord and passes.
      if (top->kind != kValueWord) {
        errorValue(result);
        vhsa_report(472, reportErrors, at);
        return kAnswerError;
      }
      *result = *top;
      return kAnswerContinue;
    default: return elementErrorRule(120, reportErrors, at, result);  // 31
  }
}
