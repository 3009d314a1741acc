// The statement /SAPINPUT; see vhsaspi.h. Rule numbers are those of grammars/sapinput.y. The
// grammar's lists are right-recursive: each rule puts its element in front, so that the lists
// stand in text order.
#include "engine/language/vhsaspi.h"

#include <cstring>
#include <string>
#include <vector>

#include "common/Generic/Utilities/StringHelper.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/language/vhsymref.h"
#include "engine/definitions/ConnectionRecords.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/definitions/vhdeflist.h"
#include "engine/functions/VHSymbolListHelper.h"
#include "engine/language/vhsaexp.h"
#include "engine/language/vhsaval.h"
#include "engine/language/vhrsymbl.h"
#include "engine/language/vhsymb.h"

namespace {

// The alias of a source is defined under this kind and a PARAMETERFILE name is looked up under it;
// the two uses must agree or the look-up misses the source.
constexpr std::int32_t kSapSymbolSource = 2;
// The two phrase kinds let rule 18 tell a single value from a table, since both arrive as a
// pointer in `first`.
constexpr std::int32_t kValuePhrase = 38;  // first: a ValueSpec; second: the import kind
constexpr std::int32_t kTablePhrase = 39;  // first: the first SapTableRow

// These two overloads let prependParameter choose the comparison by the type of its chain. Import
// names are compared as symbol lists and extract names as text lists, both without regard to case.
bool inChain(const NameReference* name, const ImportParameterSpec* chain) {
  return vhsymbollist_in_chain(name, chain);
}

bool inChain(const NameReference* name, const SapExtractParameter* chain) {
  return vhtextlist_in_chain(name, chain);
}

// An import or extract parameter in front of the rest of its list; the same name twice gives
// `duplicate` at the parameter.
template <typename T>
int prependParameter(ParserValue* element, const SourceLocation* elementAt, ParserValue* rest,
                     int duplicate, const int* reportErrors, ParserValue* result) {
  // An element that failed earlier has no record. The rest of the list is then handed on alone, so
  // one bad parameter does not lose those after it.
  T* first = vhsa_record_of<T>(element);
  T* tail = rest != nullptr ? vhsa_record_of<T>(rest) : nullptr;
  if (first == nullptr) return vhsa_answer_pointer(result, tail);
  // The tail holds the parameters written later. For A, B, A the chain is already B, A when the
  // first A arrives, so the message points at that first A and the list stays B, A.
  if (inChain(first->name, tail)) {
    vhsa_set_pointer(result, tail);
    vhsa_report(duplicate, reportErrors, elementAt);
    return kAnswerError;
  }
  first->next = tail;
  return vhsa_answer_pointer(result, first);
}

// Walks to the end because the right-recursive lists carry only their head; an empty list gives
// null.
template <typename T>
T* lastOf(T* first) {
  while (first != nullptr && first->next != nullptr) first = first->next;
  return first;
}

}  // namespace

// Records are built from the inside out: cells form rows, rows a table, a value or table an import
// parameter, the parameters a function call (rule 8), and rule 6 turns that call into an input of
// the task. A part that fails yields no record, and the rule above it either leaves it out or
// gives up its own record.
int vhsaspi(void* target, int rule, ParserValue* top, SourceLocation* at, int* reportErrors,
            ParserValue* result, void*, void*) {
  auto* task = static_cast<TaskDefinition*>(target);
  // This check up front is what allows the default case at the end to stand for rule 91.
  if (rule < 1 || rule > 91) vhinterr("vhsaspi", 1);
  int answer = kAnswerContinue;
  if (vhsa_frame_rule(rule, top, at, reportErrors, result, &answer)) return answer;
  // Twenty encoding keywords share one action. The keyword table must follow the grammar's order:
  // rule 69 takes index 0, rule 72 index 3, rule 88 index 19.
  if (rule >= 69 && rule <= 88)
    return vhsa_answer_code(result, vhsa_encoding_of(kEncodingKeywordTokens[rule - 69]));
  switch (rule) {
    case 6: {  // sap_object_name sap_function_call extract_as treat_as alias
      vhsa_set_none(result);
      auto* source = vhsa_record_of<SapSourceSpec>(top - 3);
      const ParserValue* connection = top - 4;
      // Without a source record or a usable name the statement adds nothing to the task.
      if (source == nullptr ||
          (connection->kind != kValueString && connection->kind != kValueWord)) {
        return kAnswerContinue;
      }
      source->connectionName = vhsa_name_text(connection);
      source->referenceKind = 6;
      auto* input = vhsa_new_record<SapInputSpec>();
      input->source = source;
      // When the encoding phrase carries no code, 9 is used, the same code rule 65 gives for an
      // option that was not written.
      input->extractEncoding = (top - 2)->kind == kPhraseCode ? (top - 2)->first.integer : 9;
      input->treatAs = (top - 1)->first.integer;
      input->alias = vhsa_name_text(top);
      InputEntry* entry = nullptr;
      vh_new_database_input(&entry);
      // The entry must come back from vh_new_database_input with both nested parts in place, as
      // they are used at once. otherKind marks which kind of source databaseSource points to.
      auto* spec = static_cast<SourceSpecification*>(entry->sourcePart);
      static_cast<OtherSourcePart*>(spec->specPart)->databaseSource = input;
      static_cast<OtherSourcePart*>(spec->specPart)->otherKind = kOtherKindSapInput;
      entry->location = vhsa_position(at - 4);
      vhaddinf_link_input(entry, task);
      // An input without an alias gets no symbol, so no PARAMETERFILE can name it.
      if (input->alias.length > 0) {
        std::int32_t level = 1;
        vhsymb_define(input->alias.length, input->alias.data, entry, kSapSymbolSource, &level);
      }
      // Only a CALLREPEATEDLY function (mode 1) needs a parameter file. The test of *reportErrors
      // has to be here, because the function called reports its errors regardless of that switch.
      if (source->function != nullptr && source->function->callMode == 1 && *reportErrors != 0) {
        vhsapfunction_locate_parameter_file(source->function, task->inputList.head, at - 3);
      }
      return kAnswerContinue;
    }
    case 7: case 9: case 19: case 23: case 28: case 33: case 41:
      return vhsa_error_rule(132, reportErrors, at, result);
    case 8: {  // RFM call_frequency sap_object_name parameter_file params extracts
      const ParserValue* name = top - 3;
      // A call without a usable name is dropped whole; rule 6 then finds no source and makes no
      // input.
      if (name->kind != kValueString && name->kind != kValueWord)
        return vhsa_answer_pointer(result, nullptr);
      auto* function = vhsa_new_record<FunctionModuleSpec>();
      function->callMode = (top - 4)->first.integer;
      function->functionName = vhsa_name_text(name);
      function->functionLocation = vhsa_position(at - 3);
      // A parameter file written with CALLONCE is not kept, and no message is given here.
      if (function->callMode == 1) function->parameterFile = vhsa_record_of<NameReference>(top - 2);
      function->importFirst = vhsa_record_of<ImportParameterSpec>(top - 1);
      // The last pointers are found by a walk once the lists are complete; both ends are null for
      // an empty list.
      function->importLast = lastOf(function->importFirst);
      function->extractFirst = vhsa_record_of<SapExtractParameter>(top);
      function->extractLast = lastOf(function->extractFirst);
      auto* source = vhsa_new_record<SapSourceSpec>();
      source->kind = 3;
      source->rfmLocation = vhsa_position(at - 5);
      source->function = function;
      return vhsa_answer_pointer(result, source);
    }
    case 10: return vhsa_answer_code(result, 0);  // CALLONCE
    case 11: return vhsa_answer_code(result, 1);  // CALLREPEATEDLY
    case 12: case 14: case 36: case 42: return vhsa_answer_pointer(result, nullptr);
    // If the alias is not a word the file stays null, which the search for a repeated call answers
    // with message 2826.
    case 13:  // PARAMETERFILE alias_name
      return vhsa_answer_pointer(result,
                                 top->kind == kValueWord ? vhsymref_from_operand(top) : nullptr);
    case 15: case 24: case 37: case 43: case 49: case 52: case 53:  // pass on
      *result = *top;
      return kAnswerContinue;
    // Rule 16 starts the list with the parameter written last; rule 17 then puts each earlier one
    // in front, with `top` as the chain so far.
    case 16:
      return prependParameter<ImportParameterSpec>(top, at, nullptr, 2794, reportErrors, result);
    case 17:
      return prependParameter<ImportParameterSpec>(top - 1, at - 1, top, 2794, reportErrors,
                                                   result);
    case 18: {  // PARAMETERIN parameter_name parameter_value_spec
      const ParserValue* spec = top;
      // A bad name or value drops just this parameter; prependParameter passes over the null
      // record.
      if ((top - 1)->kind != kValueWord ||
          (spec->kind != kValuePhrase && spec->kind != kTablePhrase)) {
        return vhsa_answer_pointer(result, nullptr);
      }
      auto* parameter = vhsa_new_record<ImportParameterSpec>();
      parameter->name = vhsymref_from_operand(top - 1);
      parameter->location = vhsa_position(at - 1);
      // The kind says which member is filled: 2 goes with `rows`, while 1 (a constant) and 3 (a
      // field) come from rules 20 and 22 and go with `value`.
      if (spec->kind == kTablePhrase) {
        parameter->kind = 2;
        parameter->rows = static_cast<SapTableRow*>(spec->first.pointer);
      } else {
        parameter->kind = spec->second.integer;
        parameter->value = static_cast<ValueSpec*>(spec->first.pointer);
      }
      return vhsa_answer_pointer(result, parameter);
    }
    case 20: case 22: {  // VALUE constant, FIELD field
      auto* value = vhsa_record_of<ValueSpec>(top);
      if (value == nullptr) return vhsa_answer_pointer(result, nullptr);
      // The phrase kind is written after the pointer is set, so that it is the kind rule 18 sees.
      vhsa_set_pointer(result, value);
      result->kind = kValuePhrase;
      result->second.integer = rule == 20 ? 1 : 3;
      return kAnswerContinue;
    }
    case 21: {  // TABLE parameter_table: every row as long as the first
      auto* first = vhsa_record_of<SapTableRow>(top);
      if (first == nullptr) return vhsa_answer_pointer(result, nullptr);
      // Every row is compared with the first. Rows of 2, 2 and 1 cells stop at the third with
      // message 2801 at the table, and the empty result makes rule 18 drop the parameter.
      for (const SapTableRow* row = first->next; row != nullptr; row = row->next) {
        if (row->cellCount != first->cellCount) {
          vhsa_set_none(result);
          vhsa_report(2801, reportErrors, at);
          return kAnswerError;
        }
      }
      vhsa_set_pointer(result, first);
      result->kind = kTablePhrase;
      return kAnswerContinue;
    }
    case 25: case 26: {  // table_row [',' table_row_list]
      // In rule 26 the comma stands at top - 1, so the row is at top - 2. A failed row is left out
      // and the rows after it are kept.
      auto* row = vhsa_record_of<SapTableRow>(rule == 25 ? top : top - 2);
      auto* rest = rule == 26 ? vhsa_record_of<SapTableRow>(top) : nullptr;
      if (row == nullptr) return vhsa_answer_pointer(result, rest);
      row->next = rest;
      return vhsa_answer_pointer(result, row);
    }
    case 27: {  // '(' table_cell_list table_row_close
      auto* cells = vhsa_record_of<SapTableCell>(top - 1);
      if (cells == nullptr) return vhsa_answer_pointer(result, nullptr);
      auto* row = vhsa_new_record<SapTableRow>();
      row->cells = cells;
      // Counting relies on cellCount being 0 in a new record. The total is what rule 21 compares
      // between rows.
      for (const SapTableCell* cell = cells; cell != nullptr; cell = cell->next) ++row->cellCount;
      return vhsa_answer_pointer(result, row);
    }
    case 29: case 30: {  // table_cell [',' table_cell_list]
      auto* value = vhsa_record_of<ValueSpec>(rule == 29 ? top : top - 2);
      auto* rest = rule == 30 ? vhsa_record_of<SapTableCell>(top) : nullptr;
      // A failed cell is left out of the chain and so out of the row's count: three cells with a
      // bad middle one count as 2, which can also bring message 2801 for the table.
      if (value == nullptr) return vhsa_answer_pointer(result, rest);
      auto* cell = vhsa_new_record<SapTableCell>();
      cell->value = value;
      cell->next = rest;
      return vhsa_answer_pointer(result, cell);
    }
    case 31: case 32: *result = *top; return kAnswerContinue;  // a constant or a field
    case 34: vhsa_set_none(result); return kAnswerContinue;    // ')'
    case 35: return vhsa_error_rule(100, reportErrors, at, result);
    case 38:
      // Extract parameters use the same helper as import parameters, with their own message for a
      // repeated name.
      return prependParameter<SapExtractParameter>(top, at, nullptr, 2792, reportErrors, result);
    case 39:
      return prependParameter<SapExtractParameter>(top - 1, at - 1, top, 2792, reportErrors,
                                                   result);
    case 40: {  // PARAMETEREXTRACT parameter_name
      if (top->kind != kValueWord) return vhsa_answer_pointer(result, nullptr);
      auto* parameter = vhsa_new_record<SapExtractParameter>();
      parameter->name = vhsymref_from_operand(top);
      parameter->location = vhsa_position(at);
      return vhsa_answer_pointer(result, parameter);
    }
    case 44: *result = *top; return kAnswerContinue;  // sap_object_name: STRING
    case 45: return vhsa_simple_name(top, at, reportErrors, result);
    case 46: return vhsa_error_rule(1040, reportErrors, at, result);
    case 47:
    case 50: return vhsa_simple_name(top, at, reportErrors, result);
    case 48: case 51: return vhsa_error_rule(120, reportErrors, at, result);
    case 54: return vhsa_expression(ExpressionRule::kUnaryMinus, top, at, reportErrors, result);
    case 55:
    case 58: return vhsa_expression(ExpressionRule::kNumber, top, at, reportErrors, result);
    case 56: return vhsa_expression(ExpressionRule::kString, top, at, reportErrors, result);
    case 57: return vhsa_expression(ExpressionRule::kBits, top, at, reportErrors, result);
    case 59: return vhsa_expression(ExpressionRule::kField, top, at, reportErrors, result);
    // The value is copied before its kind is changed to a word, so the parser's own stack entry
    // keeps its kind.
    case 60: case 61: case 62: case 63: {  // a side keyword read as a field name
      ParserValue name = *top;
      name.kind = kValueWord;
      return vhsa_expression(ExpressionRule::kField, &name, at, reportErrors, result);
    }
    case 64: return vhsa_error_rule(120, reportErrors, at, result);
    // Code 9 must stay the same as the fallback in rule 6, since both mean that no encoding was
    // chosen.
    case 65:
    case 67:
    case 90: return vhsa_answer_code(result, 9);        // not given
    case 66: *result = *top; return kAnswerContinue;    // EXTRACTAS extract_encoding_option
    case 68: *result = *top; return kAnswerContinue;    // ENCODING encoding_name
    case 89: return vhsa_error_rule(120, reportErrors, at, result);
    // Rules 6 to 90 are all handled above and the range check stops anything past 91, so only
    // TREATAS ASCII is meant to arrive here.
    default: return vhsa_answer_code(result, 8);  // 91 TREATAS ASCII
  }
}

// On success the first and last pointers both take the one matching source and the flag becomes 1;
// on failure all three stay as they were. A function already located returns at once, so a
// repeated call does no harm.
void vhsapfunction_locate_parameter_file(FunctionModuleSpec* function, InputEntry* firstSource,
                                         const SourceLocation* at) {
  constexpr int kMsgNoParameterFile = 2826;  // FMNOPFIL
  constexpr int kMsgParameterFileNotFound = 2818;  // FMPARFIL
  if (function->parameterFileLocated == 1) return;
  if (function->parameterFile == nullptr) {
    // A local switch of 1 makes the message appear whatever the caller's own setting is; callers
    // that want silence must not call.
    const int reportAll = 1;
    vhsa_report(kMsgNoParameterFile, &reportAll, at);
    return;
  }
  void* definition = nullptr;
  // An unknown name is reported by the look-up itself.
  if (vhrsymbl(function->parameterFile, kSapSymbolSource, &definition) != 1) return;
  const auto* wanted = static_cast<const InputEntry*>(definition);
  for (InputEntry* source = firstSource; source != nullptr; source = source->next) {
    // A source matches if it is the entry found by name or shares its source part, so a different
    // entry for the same source is accepted too. The first match in the list wins.
    if (source == wanted || (wanted != nullptr && source->sourcePart == wanted->sourcePart)) {
      function->parameterFileFirst = source;
      function->parameterFileLast = source;
      function->parameterFileLocated = 1;
      return;
    }
  }
  // Reached when the name is known but its source is not in the list that starts at firstSource.
  const int reportAll = 1;
  vhsa_report(kMsgParameterFileNotFound, &reportAll, at);
}

// Both chains are turned into vectors of strings and compared as wholes, so names of several parts
// are equal only if all their parts are.
bool vhtextlist_equal_ignoring_case(const NameReference* a, const NameReference* b) {
  std::vector<std::string> first;
  std::vector<std::string> second;
  textlist_to_vector(a, &first);
  textlist_to_vector(b, &second);
  return StringHelper::compareVectorsIgnoringCase(first, second) == 0;
}

bool vhtextlist_in_chain(const NameReference* list, const SapExtractParameter* chain) {
  for (const SapExtractParameter* p = chain; p != nullptr; p = p->next) {
    if (vhtextlist_equal_ignoring_case(list, p->name)) return true;
  }
  return false;
}

namespace {

// A null name gives an empty text.
std::string symbolListText(const NameReference* name) {
  std::string text;
  if (name != nullptr) symbollist_to_string(symbollist_from_chain(name), text);
  return text;
}

}  // namespace

bool vhsymbollist_in_chain(const NameReference* list, const ImportParameterSpec* chain) {
  // A missing name is never a duplicate, and an empty chain has nothing to match.
  if (list == nullptr || chain == nullptr) return false;
  // The text of the wanted name is built once, before the loop, as it is the same for every
  // comparison.
  const std::string text = symbolListText(list);
  for (const ImportParameterSpec* p = chain; p != nullptr; p = p->next) {
    // Without this skip an unnamed parameter would be compared as an empty text.
    if (p->name == nullptr) continue;
    if (StringHelper::compareIgnoringCase(text, symbolListText(p->name)) == 0) return true;
  }
  return false;
}
