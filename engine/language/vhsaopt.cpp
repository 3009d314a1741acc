// Small option statements; see vhsaopt.h. Rule numbers are those of the grammar files: rules 1-5
// are the statement frame of every grammar but /NULLIF's.
#include "engine/language/vhsaopt.h"

#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/language/vhsymref.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/language/vhread.h"
#include "engine/execution/vhruntimevariables.h"
#include "engine/definitions/vhckref.h"
#include "engine/definitions/vhdeflist.h"
#include "engine/language/vhsaval.h"

namespace {

// The frame rules, or an internal error for a rule outside 1..lastRule.
bool frame(int rule, int lastRule, const char* traceId, const ParserValue* top,
           const SourceLocation* at, int* reportErrors, ParserValue* result, int* answer) {
  // An unknown rule is an internal error under the caller's own name, which shows which action got
  // the wrong number. When this returns true the answer is complete and the caller must return it;
  // otherwise the caller handles the rule itself.
  if (rule < 1 || rule > lastRule) vhinterr(traceId, 1);
  return vhsa_frame_rule(rule, top, at, reportErrors, result, answer);
}

// /MEMORY units: the factor of a unit keyword's rule.
double unitFactor(int rule) {
  // The default stands for rule 9 alone, because vhsamsz calls this only for rules 8, 9, 11, 12
  // and 13. A new unit rule needs its own case, or it would count as terabytes.
  switch (rule) {
    case 11: return 1.0;               // BYTES
    case 12: return 1024.0;            // KILOBYTES
    case 13: return 1048576.0;         // MEGABYTES
    case 8: return 1073741824.0;       // GIGABYTES
    default: return 1099511627776.0;   // 9 TERABYTES
  }
}

// The kind of a phrase value that carries a unit factor.
constexpr std::int32_t kOptionUnitPhrase = 30;

}  // namespace

// Accepts an empty operand, which leaves the stream count as it was, or a whole number from 1 up.
// A number of another kind gets message 235 and one below 1 gets 256, so a refused value never
// reaches the task.
int vhsamrg(void* target, int rule, ParserValue* top, SourceLocation* at, int* reportErrors,
            ParserValue* result, void*, void*) {
  auto* task = static_cast<TaskDefinition*>(target);
  int answer = kAnswerContinue;
  if (frame(rule, 8, "vhsamrg", top, at, reportErrors, result, &answer)) return answer;
  switch (rule) {
    case 6:  // merge_operand: empty
      vhsa_set_none(result);
      return kAnswerContinue;
    case 7:  // merge_operand: NUMBER
      vhsa_set_none(result);
      if (top->kind != kValueInteger) return vhsa_fail(235, reportErrors, at);
      if (top->first.integer < 1) return vhsa_fail(256, reportErrors, at);
      task->mergeStreamCount = top->first.integer;
      return kAnswerContinue;
    default:  // merge_operand: error
      return vhsa_error_rule(235, reportErrors, at, result);
  }
}

// The unit keyword is reduced first and carries its factor as a count; the size rule then
// multiplies the number by it. For 64 MEGABYTES the factor is 1048576 and the limit becomes
// 67108864 bytes.
int vhsamsz(void* target, int rule, ParserValue* top, SourceLocation* at, int* reportErrors,
            ParserValue* result, void*, void*) {
  auto* task = static_cast<TaskDefinition*>(target);
  int answer = kAnswerContinue;
  if (frame(rule, 14, "vhsamsz", top, at, reportErrors, result, &answer)) return answer;
  switch (rule) {
    case 6: {  // memory_size: NUMBER byte_size_unit
      vhsa_set_none(result);
      const ParserValue* number = top - 1;
      if (top->kind != kOptionUnitPhrase) return kAnswerContinue;  // the unit's error is reported
      const double factor = vhsa_count(top);
      double value = 0;
      // The bound is checked by division before the product is formed, so the limit can't become
      // infinite. The factors are all at least 1, so the division itself is harmless.
      if (!vhsa_number_as_double(number, &value) || value < 0 || value > DBL_MAX / factor) {
        return vhsa_fail(258, reportErrors, at - 1);
      }
      task->memoryLimit = value * factor;
      if (task->memoryLimit == 0) return vhsa_fail(258, reportErrors, at - 1);
      return kAnswerContinue;
    }
    case 7:  // memory_size: error
      return vhsa_error_rule(236, reportErrors, at, result);
    case 8: case 9: case 11: case 12: case 13: {  // the unit keywords
      vhsa_set_count(result, unitFactor(rule));
      // The kind is replaced after the count is set. The size rule recognises a good unit by this
      // kind alone, so leaving it out would make it skip the operand silently.
      result->kind = kOptionUnitPhrase;
      return kAnswerContinue;
    }
    case 10:  // byte_size_unit: small_byte_unit
      *result = *top;
      return kAnswerContinue;
    default:  // small_byte_unit: error
      return vhsa_error_rule(238, reportErrors, at, result);
  }
}

// Checks its own rule range because this grammar has a shorter frame: the end of the statement
// takes rules 2 and 3 and the list rules 4 and 5, so the shared frame helper would misread them.
int vhsanlf(void* target, int rule, ParserValue* top, SourceLocation* at, int* reportErrors,
            ParserValue* result, void*, void*) {
  auto* task = static_cast<TaskDefinition*>(target);
  if (rule < 1 || rule > 11) vhinterr("vhsanlf", 1);
  switch (rule) {
    case 1:  // nullif_statement: nullif_item_list statement_end
      return vhsa_end_statement(top, at);
    case 2: case 3:  // statement_end
      *result = *top;
      return kAnswerContinue;
    case 4: case 5:  // the list
      vhsa_set_none(result);
      return kAnswerContinue;
    case 11:  // nullif_item: error
      return vhsa_error_rule(132, reportErrors, at, result);
    default: {  // a class keyword and EMPTY
      static constexpr std::int32_t kBits[] = {1, 4, 2, 15,
                                               8};  // NUMBER CHARACTER DATETIME ALL LOB
      // Rules 6 to 10 index the table. The classes are single bits and ALL is their sum, 15, so
      // NUMBER and LOB together store 1 + 8 = 9.
      const std::int32_t bits = kBits[rule - 6];
      vhsa_set_none(result);
      // A shared bit means a class was named twice. Since ALL holds the four bits, it is refused
      // after a single class, and a single class is refused after it.
      if ((task->nullIfEmpty & bits) != 0) return vhsa_fail(87, reportErrors, at - 1);
      task->nullIfEmpty |= bits;
      return kAnswerContinue;
    }
  }
}

// Small counts are stored from the integer directly and larger ones pass through a double, which
// is exact only up to 2 to the power 53. If the large number can't be converted, the count is set
// to 0 and the value is refused.
int vhsanor(void* target, int rule, ParserValue* top, SourceLocation* at, int* reportErrors,
            ParserValue* result, void*, void*) {
  auto* task = static_cast<TaskDefinition*>(target);
  int answer = kAnswerContinue;
  if (frame(rule, 7, "vhsanor", top, at, reportErrors, result, &answer)) return answer;
  if (rule == 7) return vhsa_error_rule(235, reportErrors, at, result);
  vhsa_set_none(result);  // record_count: NUMBER
  if (top->kind == kValueInteger) {
    task->outputRecordCount = top->first.integer;
    return kAnswerContinue;
  }
  if (top->kind == kValueLargeInteger) {
    double count = 0;
    if (!vhsa_number_as_double(top, &count)) {
      task->outputRecordCount = 0;
      return vhsa_fail(1885, reportErrors, at);
    }
    task->outputRecordCount = count;
    return kAnswerContinue;
  }
  return vhsa_fail(235, reportErrors, at);
}

int vhsarpb(void* target, int rule, ParserValue* top, SourceLocation* at, int* reportErrors,
            ParserValue* result, void*, void*) {
  auto* task = static_cast<TaskDefinition*>(target);
  int answer = kAnswerContinue;
  if (frame(rule, 7, "vhsarpb", top, at, reportErrors, result, &answer)) return answer;
  if (rule == 7) return vhsa_error_rule(127, reportErrors, at, result);
  vhsa_set_none(result);  // pad_character: STRING
  // Exactly one byte is accepted, so an empty string and a longer one are both refused. The
  // separate given flag is needed because any byte value may be the pad character.
  if (vhsa_length(top) != 1) return vhsa_fail(127, reportErrors, at);
  task->recordPad = vhsa_text(top)[0];
  task->recordPadGiven = 1;
  return kAnswerContinue;
}

int vhsartv(void* target, int rule, ParserValue* top, SourceLocation* at, int* reportErrors,
            ParserValue* result, void*, void*) {
  auto* task = static_cast<TaskDefinition*>(target);
  int answer = kAnswerContinue;
  if (frame(rule, 7, "vhsartv", top, at, reportErrors, result, &answer)) return answer;
  vhsa_set_none(result);
  task->runtimeVariables = 1;
  task->runtimeVariablesAll = rule == 7 ? 1 : 0;
  // Without ALL the lexer substitutes every token from now on; with ALL the text the reader holds
  // is substituted at once, from its first line.
  if (task->runtimeVariablesAll != 0) {
    TaskTextReader* reader = vhread_invocation_reader();
    vhruntimevariables_substitute_text(reader->first, 0, nullptr);
  }
  return kAnswerContinue;
}

int vhsasum(void* target, int rule, ParserValue* top, SourceLocation* at, int* reportErrors,
            ParserValue* result, void*, void*) {
  auto* task = static_cast<TaskDefinition*>(target);
  int answer = kAnswerContinue;
  if (rule < 1 || rule > 20) vhinterr("vhsasum", 1);
  // The statement rule is taken before the shared frame helper, since it must store the list
  // before the statement is ended.
  if (rule == 1) {
    // The ring of entries is cut open and becomes the task's summary list; without entries the
    // list is one entry of kind 1 with no field and no function.
    auto* last = static_cast<SummaryFieldEntry*>(vhsa_symbol(top, 1, 3)->first.pointer);
    if (last != nullptr) {
      // The parser value points at the last entry, whose next is the first. After A, B and C the
      // value is C, so the list starts at A, and clearing C's next ends it. The pointer is read
      // without a test of the kind, so an empty list must arrive with a null pointer.
      task->summarizedFields = last->next;
      last->next = nullptr;
    } else {
      auto* entry = static_cast<SummaryFieldEntry*>(vhgtmps(sizeof(SummaryFieldEntry)));
      std::memset(entry, 0, sizeof *entry);
      entry->referenceKind = 1;
      task->summarizedFields = entry;
    }
    return vhsa_end_statement(top, at);
  }
  if (vhsa_frame_rule(rule, top, at, reportErrors, result, &answer)) return answer;
  switch (rule) {
    case 6:  // summary_list_option: empty
      vhsa_set_none(result);
      return kAnswerContinue;
    case 7:  // summary_list_option: summary_list
      *result = *top;
      return kAnswerContinue;
    case 8: case 9: {  // summary_list: [summary_list ','] summary_item
      auto* entry = vhsa_has_pointer(top) ? static_cast<SummaryFieldEntry*>(top->first.pointer)
                                          : nullptr;
      // Only rule 9 has an earlier list, two symbols below the item with the comma between them.
      // For rule 8 that place belongs to something else and must not be read.
      auto* last = rule == 9 && vhsa_has_pointer(top - 2)
                       ? static_cast<SummaryFieldEntry*>((top - 2)->first.pointer)
                       : nullptr;
      // An item that failed adds nothing; the list so far is passed on, or null if there is none
      // yet.
      if (entry == nullptr) {
        vhsa_set_pointer(result, last);
        return kAnswerContinue;
      }
      if (last == nullptr) {
        entry->next = entry;
      } else {
        // The new entry takes over the link to the first entry before the old last one is pointed
        // at it; the other order would lose the start of the ring. Adding B to a ring of only A
        // gives A to B and B to A, with B as the value.
        entry->next = last->next;
        last->next = entry;
      }
      vhsa_set_pointer(result, entry);
      return kAnswerContinue;
    }
    case 10: {  // summary_item: summary_function summary_field_name
      vhsa_set_none(result);
      // Without a field name no entry is made, so the list rule drops the item.
      if (!vhsa_has_pointer(top)) return kAnswerContinue;
      auto* entry = static_cast<SummaryFieldEntry*>(vhgtmps(sizeof(SummaryFieldEntry)));
      std::memset(entry, 0, sizeof *entry);
      entry->field = top->first.pointer;
      entry->referenceKind = 2;
      entry->function = (top - 1)->first.integer;
      entry->location = vhsa_position(at);
      vhsa_set_pointer(result, entry);
      return kAnswerContinue;
    }
    case 11:  // summary_item: error
      return vhsa_error_rule(431, reportErrors, at, result);
    case 19: {  // summary_field_name: WORD
      if (top->kind != kValueWord) {
        vhsa_set_none(result);
        return vhsa_fail(120, reportErrors, at);
      }
      NameReference* name = nullptr;
      vhsymref_new(&name, vhsa_length(top), vhsa_text(top));
      vhsa_set_pointer(result, name);
      return kAnswerContinue;
    }
    case 20:  // summary_field_name: error
      return vhsa_error_rule(120, reportErrors, at, result);
    default: {  // the functions: TOTAL MAXIMUM MINIMUM AVERAGE FIRST LAST ANY
      static constexpr std::int32_t kFunctions[] = {2, 4, 5, 6, 12, 13, 14};
      // The table follows rules 12 to 18. Rule 14, MINIMUM, takes index 2 and answers 5, which the
      // item rule stores as the entry's function.
      vhsa_set_code(result, kPhraseCode, kFunctions[rule - 12]);
      return kAnswerContinue;
    }
  }
}

// A word made only of digits is a count of environment variables, and any other word is a
// directory. Directories may be given repeatedly, but a count excludes them and a second count, in
// either order. A count of -1 means none was given.
int vhsawrk(void* target, int rule, ParserValue* top, SourceLocation* at, int* reportErrors,
            ParserValue* result, void*, void*) {
  auto* task = static_cast<TaskDefinition*>(target);
  int answer = kAnswerContinue;
  if (frame(rule, 7, "vhsawrk", top, at, reportErrors, result, &answer)) return answer;
  if (rule == 7) return vhsa_error_rule(135, reportErrors, at, result);
  vhsa_set_none(result);  // workspace_directory: WORD
  const char* word = vhsa_text(top);
  const std::int32_t length = vhsa_length(top);
  if (word == nullptr || length <= 0) return vhsa_fail(323, reportErrors, at);
  bool digits = true;
  for (std::int32_t i = 0; i < length; ++i) digits = digits && word[i] >= '0' && word[i] <= '9';
  if (!digits) {
    if (task->sortworkDirectoryCount != -1) return vhsa_fail(87, reportErrors, at);
    vh_add_workspace_directory(word, length, task);
    return kAnswerContinue;
  }
  if (task->sortworkDirectoryCount != -1 || task->workspaceDirectories != nullptr) {
    return vhsa_fail(87, reportErrors, at);
  }
  // The count sizes a list of variables read: more than two digits are out of range at once.
  int count = 100;
  // A longer word keeps the preset 100 and is refused, so "007" fails although its value is 7.
  // With two digits at most, the sum can't overflow: "10" is accepted and "11" is not.
  if (length <= 2) {
    count = 0;
    for (std::int32_t i = 0; i < length; ++i) count = count * 10 + (word[i] - '0');
  }
  if (count > 10) return vhsa_fail(367, reportErrors, at);
  // The count is stored even when it is 0 or when none of the variables is usable, so a later
  // operand is still refused as a repetition.
  task->sortworkDirectoryCount = count;
  for (int i = 0; i < count; ++i) {
    char name[16];
    // With a count of at most 10 the index runs from 0 to 9, so the name has nine characters and
    // fits the buffer with its end mark.
    const int nameLength = std::snprintf(name, sizeof name, "SORTWORK%d", i);
    const char* value = std::getenv(name);
    // The scan stops at 256 bytes, enough to tell a value of 255 from one that is too long. An
    // unset, empty or overlong variable is named in message 499 and skipped, while the others are
    // still added.
    const std::size_t valueLength = value == nullptr ? 0 : strnlen(value, 256);
    if (valueLength == 0 || valueLength > 255) {
      vhperr(499, 2, at, 1, kInsertText, name, nameLength);
      continue;
    }
    vh_add_workspace_directory(value, static_cast<std::int32_t>(valueLength), task);
  }
  return kAnswerContinue;
}

int vhsawar(void* target, int rule, ParserValue* top, SourceLocation* at, int* reportErrors,
            ParserValue* result, void*, void*) {
  auto* task = static_cast<TaskDefinition*>(target);
  int answer = kAnswerContinue;
  if (frame(rule, 7, "vhsawar", top, at, reportErrors, result, &answer)) return answer;
  if (rule == 7) return vhsa_error_rule(235, reportErrors, at, result);
  vhsa_set_none(result);  // warnings_value: NUMBER
  // A number too large for the integer kind is refused like any other wrong token. No lower bound
  // is applied, so 0 is stored as given.
  if (top->kind != kValueInteger) return vhsa_fail(235, reportErrors, at);
  task->warningLimit = top->first.integer;
  return kAnswerContinue;
}
